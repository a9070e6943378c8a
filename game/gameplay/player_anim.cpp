/*
 * Feeds the animator's "IsOnGround" flag every frame from a downward ray against GroundLayer;
 * without a physics world the character counts as airborne.
 */
#include "game/gameplay/player_anim.h"

#include "engine/anim/animator.h"
#include "engine/data/type_builder.h"
#include "engine/physics/physics_world.h"

namespace sr {

void PlayerAnim::reflect(TypeRegistry& r) {
    TypeBuilder<PlayerAnim>(r, "PlayerAnim")
        .field("GroundLayer", &PlayerAnim::GroundLayer)
        .field("MaxLength", &PlayerAnim::MaxLength);
}

void PlayerAnim::awake() {
    Anim = gameObject().getComponent<Animator>();
    PreCondition = true;
}

void PlayerAnim::update() {
    if (Anim) Anim->setBool("IsOnGround", IsOnGround());
}

bool PlayerAnim::IsOnGround() const {
    PhysicsWorld* physics = PhysicsWorld::of(world());
    if (!physics) return false;
    RaycastHit hit;
    // MaxLength counts from the raised start: 1.0 ends at the origin itself, 1.2 reaches 0.2 below
    // it.
    return physics->raycast(transform().position() + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), MaxLength, GroundLayer,
                            hit);
}

}  // namespace sr
