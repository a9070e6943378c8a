#pragma once
// Tells the character's state machine whether the character stands on the ground, with a short
// ray down from one unit above its origin.

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/layer_mask.h"

namespace sr {

class Animator;
class TypeRegistry;

class PlayerAnim : public Component {
public:
    LayerMask GroundLayer;
    Handle<Animator> Anim;
    float MaxLength = 1.0f;
    bool PreCondition = false;

    void awake() override;
    void update() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    bool IsOnGround() const;

    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
