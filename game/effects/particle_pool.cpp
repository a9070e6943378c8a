#include "game/effects/particle_pool.h"

#include <cmath>

#include "engine/data/type_builder.h"
#include "engine/render/particles.h"

namespace sr {

void ParticlePool::reflect(TypeRegistry& r) {
    TypeBuilder<ParticlePool>(r, "ParticlePool")
        .base<PooledBehaviour>()
        .field("Particle", &ParticlePool::Particle)
        .field("ParticleDuration", &ParticlePool::ParticleDuration)
        .op("Finish", &ParticlePool::Finish)
        .op("PlayOneTimeUse", &ParticlePool::PlayOneTimeUse);
}

ParticlePool* ParticlePool::Play(const Pooled<ParticlePool>& proto, const glm::vec3& pos, float size, bool Auto) {
    ParticlePool* p = proto.Get(true);
    if (!p) return nullptr;
    Transform& t = p->transform();
    t.setLocalScale(glm::vec3(size));
    // Under the pool object (at the origin) or loose, a local position is a world one.
    t.setLocalPosition(pos);
    if (p->Particle) p->Particle->play();
    if (Auto) p->world().invoke(*p, "Finish", p->ParticleDuration);
    return p;
}

void ParticlePool::Finish() {
    if (Particle) Particle->stop();
    if (OnDestroyEvent) OnDestroyEvent();
}

void ParticlePool::PlayOneTimeUse() {
    world().invoke(*this, "Finish", ParticleDuration);
    if (Particle) Particle->play();
}

void ParticlePool::Attach(Transform* target) {
    Transform& t = transform();
    t.setParent(target, false);
    t.setLocalPosition(glm::vec3(0.0f));
    t.setLocalRotation(glm::quat(1, 0, 0, 0));
    t.setLocalScale(glm::vec3(1.0f));
}

void ParticlePool::SetForward(const glm::vec3& Direction) {
    float len = glm::length(Direction);
    if (!(len > 1e-6f)) return;
    glm::vec3 f = Direction / len;
    // Any up that is not along the direction will do; the effect is symmetric about its axis.
    glm::vec3 up = std::fabs(f.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::vec3 right = glm::normalize(glm::cross(up, f));
    glm::vec3 u = glm::cross(f, right);
    transform().setRotation(glm::quat_cast(glm::mat3(right, u, f)));
}

void ParticlePool::ObjectInitiated() {
    // A new effect is queued at once; switching it off below will not give it back.
    if (OnDestroyEvent) OnDestroyEvent();
}

}  // namespace sr
