#pragma once
// Advances every active clip player and state machine once a frame, after update, routines and
// delayed calls (System::animate), by the frame's scaled time. Add one to the world.

#include "engine/core/system.h"

namespace sr {

class AnimationSystem final : public System {
public:
    void animate(World& world, float dt) override;
};

}  // namespace sr
