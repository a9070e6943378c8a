#pragma once
// Advances every active clip player and state machine once a frame, after update, routines and
// delayed calls (System::animate), by the frame's scaled time. Add one to the world.

#include "engine/core/world.h"

namespace sr {

class AnimationSystem final : public System {
public:
    void animate(World& world, float dt) override;
};

class Content;
// Registers Animation and Animator, and the asset kinds "clip" and "controller".
void registerAnimTypes(TypeRegistry& registry);
void registerAnimAssets(Content& content);

}  // namespace sr
