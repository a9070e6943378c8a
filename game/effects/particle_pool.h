#pragma once
// A pooled particle effect: Play takes an instance from the template's pool, puts it at a
// position and size, starts its emitter and, when asked, gives it back after ParticleDuration.
// A finished effect stays active where it played; the next Play only re-places and restarts it.

#include <glm/glm.hpp>

#include "engine/core/handle.h"
#include "game/effects/pool.h"

namespace sr {

class ParticleEmitter;
class TypeRegistry;

class ParticlePool : public PooledBehaviour {
public:
    Handle<ParticleEmitter> Particle;
    float ParticleDuration = 1.0f;

    // Called on the template: one pooled instance plays at `pos` (a world position) at scale
    // `size`; with `Auto` it goes back to its pool after ParticleDuration seconds.
    static ParticlePool* Play(const Pooled<ParticlePool>& proto, const glm::vec3& pos, float size, bool Auto);

    // Stops the emitter and gives the instance back.
    void Finish();
    // For an effect placed by hand: plays it and finishes it after ParticleDuration.
    void PlayOneTimeUse();
    // Sits exactly on `target`, moving with it.
    void Attach(Transform* target);
    void SetForward(const glm::vec3& Direction);

    void ObjectInitiated() override;
    // Switching an effect off never gives it back; only Finish does.
    void onDisable() override {}
    unsigned frameCallbacks() const override { return 0; }

    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
