/*
 * Emits, moves and retires particles, and turns the living ones into draw entries. play starts a
 * cycle and wakes the emitter; simulate then ages the existing particles before it emits from
 * bursts and the steady rate. Both kinds of emission end in emitOne, which enforces the particle
 * limit and picks a start from the shape. Positions and velocities are kept in the emitter's
 * simulation space, so simulate and draw must read them in the same space emitOne wrote them in.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/render/effects_system.h"

namespace sr {

void FieldCodec<ParticleBurst>::write(const ParticleBurst& v, JsonOut j) {
    j.setObject();
    j["time"] = v.time;
    j["count"] = v.count;
}

bool FieldCodec<ParticleBurst>::read(JsonIn j, ParticleBurst& v, LoadContext&, std::string& err) {
    if (!j.is_object() || !j.contains("count") || !j["count"].is_number_integer())
        return err = "expected a burst {\"time\": seconds, \"count\": n}", false;
    for (auto& [k, x] : j.items())
        if (k != "time" && k != "count") return err = "unknown key '" + k + "' of a burst (expected: time, count)", false;
    if (j.contains("time") && !j["time"].is_number()) return err = "expected \"time\" in seconds", false;
    v.time = j.value("time", 0.0f);
    v.count = j["count"].get<int>();
    if (v.count < 0) return err = "a burst count cannot be negative", false;
    return true;
}

namespace {
// Every emitter of the subtree, inactive objects too, visited in place: playing and stopping an
// effect during the run allocates nothing.
void visitEmitters(GameObject& o, void (*fn)(ParticleEmitter&)) {
    for (auto& c : o.components())
        if (auto* e = o.world().as<ParticleEmitter>(c.get())) fn(*e);
    for (Transform* ch : o.transform().children()) visitEmitters(ch->gameObject(), fn);
}
}  // namespace

void ParticleEmitter::forEachEmitter(bool withChildren, void (*fn)(ParticleEmitter&)) {
    if (!withChildren) return fn(*this);
    visitEmitters(gameObject(), fn);
}

void ParticleEmitter::play(bool withChildren) {
    forEachEmitter(withChildren, [](ParticleEmitter& e) {
        // An emitter already emitting keeps its cycle and draws nothing from the world's random
        // stream. A real start takes one number from it as seed, so the order of starts affects
        // later draws from that stream.
        if (e.emitting_) return;
        e.rng_.seed(int32_t(e.world().random().next()));
        e.emitting_ = true;
        e.wake();
        e.stopped_ = false;
        e.cycleTime_ = 0.0;
        e.emitCarry_ = 0.0f;
        e.freshCycle_ = true;
    });
}

// The choice is made outside the lambdas because forEachEmitter takes a plain function pointer,
// which cannot hold a capture. Without clearParticles, the living particles run out their
// lifetime.
void ParticleEmitter::stop(bool withChildren, bool clearParticles) {
    if (clearParticles)
        forEachEmitter(withChildren, [](ParticleEmitter& e) { e.emitting_ = false, e.stopped_ = true, e.particles_.clear(); });
    else
        forEachEmitter(withChildren, [](ParticleEmitter& e) { e.emitting_ = false, e.stopped_ = true; });
}

void ParticleEmitter::clear(bool withChildren) {
    forEachEmitter(withChildren, [](ParticleEmitter& e) { e.particles_.clear(); });
}

void ParticleEmitter::emit(int n) {
    if (stopped_ && !emitting_) rng_.seed(int32_t(world().random().next())), stopped_ = false;
    for (int i = 0; i < n; ++i) emitOne();
    if (n > 0) wake();
}

void ParticleEmitter::wake() {
    if (live_) return;
    if (EffectsSystem* fx = world().system<EffectsSystem>()) fx->wake(*this);
}

void ParticleEmitter::onEnable() {
    if (isAlive()) wake();
}

void ParticleEmitter::emitOne() {
    // Particles beyond the limit are dropped, not queued. Past this line maxParticles is above 0,
    // so the casts to size_t below cannot wrap.
    if (int(particles_.size()) >= std::max(0, maxParticles)) return;
    // Only when maxParticles grew after awake.
    if (particles_.capacity() < size_t(maxParticles)) particles_.reserve(size_t(maxParticles));
    Particle p{};
    glm::vec3 dir(0, 0, 1), pos(0.0f);
    switch (shape) {
        case EmitterShape::Sphere: {
            // A uniform direction, and a point inside the sphere along it.
            float z = rng_.range(-1.0f, 1.0f), a = rng_.range(0.0f, glm::two_pi<float>());
            float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = glm::vec3(r * std::cos(a), r * std::sin(a), z);
            // The cube root spreads points evenly by volume: a draw of 0.125 lands at half the
            // radius, which encloses an eighth of the sphere.
            pos = dir * shapeRadius * std::cbrt(rng_.value());
            break;
        }
        case EmitterShape::Cone: {
            // The square root spreads points evenly over the disk. The same disk point sets the
            // lean, from straight ahead at the centre to shapeAngle at the rim.
            float a = rng_.range(0.0f, glm::two_pi<float>()), d = std::sqrt(rng_.value());
            glm::vec2 disk(std::cos(a) * d, std::sin(a) * d);
            pos = glm::vec3(disk * shapeRadius, 0.0f);
            // The clamp stops short of 90 degrees, where the tangent has no finite value.
            float spread = std::tan(glm::radians(std::clamp(shapeAngle, 0.0f, 89.0f)));
            dir = glm::normalize(glm::vec3(disk * spread, 1.0f));
            break;
        }
        case EmitterShape::Box:
            pos = glm::vec3(rng_.range(-0.5f, 0.5f), rng_.range(-0.5f, 0.5f), rng_.range(-0.5f, 0.5f)) * shapeSize;
            break;
    }
    p.velocity = dir * startSpeed;
    p.position = pos;
    if (simulationSpace == SimulationSpace::World) {
        const Transform& t = transform();
        const glm::vec3 s = t.lossyScale();
        p.position = t.transformPoint(pos);
        // Speed grows by the mean of the absolute scales, so a scale of (1, 2, 3) doubles it,
        // while the position above takes the full transform.
        p.velocity = t.rotation() * p.velocity * ((std::abs(s.x) + std::abs(s.y) + std::abs(s.z)) / 3.0f);
    }
    // The floor keeps the division by lifetime in draw defined.
    p.lifetime = std::max(1e-3f, startLifetime);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleEmitter::simulate(float dt) {
    if (!emitting_ && particles_.empty()) return;  // idle (a burst waiting for its play)
    if (dt < 0) dt = 0;
    // Age and move what is alive.
    glm::vec3 g(0.0f, -gravity, 0.0f);
    // Gravity points down in the world, so local particles need it turned into the emitter's
    // space.
    if (simulationSpace == SimulationSpace::Local) g = glm::inverse(transform().rotation()) * g;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, so their slots count as free under the limit this
    // frame. New ones start at age 0 and first move on the next call.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitting_) return;

    // Emission over this frame's stretch of the cycle.
    double t0 = cycleTime_, t1 = cycleTime_ + dt;
    const double eps = 1e-5;
    for (;;) {
        const double end = std::min(t1, double(duration));
        for (auto& b : bursts) {
            const double bt = b.time;
            // A burst on a frame boundary fires once: at 0.5 it belongs to the frame ending there,
            // and the next one needs a time beyond t0. Only a fresh cycle includes its own start,
            // so bursts at 0 fire.
            if ((freshCycle_ ? bt >= -eps : bt > t0 + eps) && bt <= end + eps) emit(b.count);
        }
        freshCycle_ = false;
        // The fraction carries over between frames: 10 a second at 0.016 s adds 0.16 each time, so
        // the seventh frame reaches 1.12, emits one and keeps 0.12.
        emitCarry_ += float(end - t0) * std::max(0.0f, rateOverTime);
        int n = int(emitCarry_);
        emitCarry_ -= float(n);
        emit(n);
        if (t1 + eps < duration) {
            cycleTime_ = t1;
            break;
        }
        // A duration of 0 must end here even when looping, since subtracting it from t1 below
        // would never finish the loop.
        if (!looping || duration <= 0.0f) {
            emitting_ = false;
            cycleTime_ = duration;
            break;
        }
        // The next cycle starts within this frame.
        t0 = 0.0;
        // With duration 1, a cycle time of 0.9 and dt 0.25, t1 is 1.15: the first pass covers 0.9
        // to 1, the second 0 to 0.15.
        t1 -= duration;
        freshCycle_ = true;
        // When the frame ends right on the cycle's end, freshCycle_ stays set so that bursts at 0
        // fire on the next call.
        if (t1 < eps) {
            cycleTime_ = 0.0;
            break;
        }
    }
}

void ParticleEmitter::draw(std::vector<render::ParticleDraw>& out) const {
    const Transform& t = transform();
    const bool local = simulationSpace == SimulationSpace::Local;
    const glm::mat4& m = t.localToWorld();
    const glm::vec3 s = t.lossyScale();
    // World-space particles took the object's scale into position and speed at emission, and their
    // size is left unscaled here.
    const float sizeScale = local ? (std::abs(s.x) + std::abs(s.y) + std::abs(s.z)) / 3.0f : 1.0f;
    for (auto& p : particles_) {
        const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        render::ParticleDraw d;
        d.position = local ? glm::vec3(m * glm::vec4(p.position, 1.0f)) : p.position;
        d.size = p.size * sizeScale * (sizeOverLifetime.empty() ? 1.0f : sizeOverLifetime.evaluate(life));
        d.color = p.color * (colorOverLifetime.empty() ? glm::vec4(1.0f) : colorOverLifetime.evaluate(life));
        out.push_back(d);
    }
}

void ParticleEmitter::awake() {
    // Room for the most there can be, when the effect is built: its first play (often an event
    // of the run: a pickup, a pooled burst) allocates nothing.
    particles_.reserve(size_t(std::max(0, maxParticles)));
    // Only this emitter starts; emitters on child objects follow their own playOnAwake.
    if (playOnAwake) play(false);
}

}  // namespace sr
