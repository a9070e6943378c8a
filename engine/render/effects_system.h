#pragma once
// Advances every active particle emitter and samples every active trail once a frame, after
// update (System::animate), by the frame's scaled time. Add one to the world.

#include "engine/core/system.h"

namespace sr {

class EffectsSystem final : public System {
public:
    void animate(World& world, float dt) override;
};

}  // namespace sr
