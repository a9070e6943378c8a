#pragma once
// Advances every active particle emitter and samples every active trail once a frame, after
// update (System::animate), by the frame's scaled time. Add one to the world.

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/system.h"

namespace sr {

class ParticleEmitter;

class EffectsSystem final : public System {
public:
    EffectsSystem();
    void animate(World& world, float dt) override;
    // Emitters step only while they are alive (emitting, or with particles left) and not waiting
    // out of view: an emitter joins the walk when it plays, emits, comes into view or is switched
    // on, and leaves it when it has nothing left to do. A level full of idle bursts and far
    // sparkles costs nothing here.
    void wake(ParticleEmitter& e);
    size_t awake() const { return live_.size(); }

private:
    std::vector<Handle<ParticleEmitter>> live_, next_;
    bool scanned_ = false;
};

}  // namespace sr
