/*
 * Moves a wall between two end points worked out once in start, and registers the fields of the
 * finish step too. Each update advances the path time and picks the direction, then poses the wall
 * unless unseen says the pose can wait. Position is derived from time alone, so skipped poses
 * leave no error behind.
 */
#include "game/gameplay/moving_obstacle.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/view_culling.h"
#include "game/gameplay/finish_step.h"

namespace sr {

void MovingObstacle::reflect(TypeRegistry& r) {
    TypeBuilder<MovingObstacle>(r, "MovingObstacle")
        .field("Speed", &MovingObstacle::Speed)
        .field("Length", &MovingObstacle::Length)
        .field("Offset", &MovingObstacle::Offset)
        .field("Right", &MovingObstacle::Right);
}

void FinishStep::reflect(TypeRegistry& r) {
    TypeBuilder<FinishStep>(r, "FinishStep").field("Multiplier", &FinishStep::Multiplier);
}

void MovingObstacle::start() {
    if (Speed <= 0.0f || Length <= 0.0f) {
        // The path would be a division by zero; hold still instead of flying off to NaN.
        Log::warn("MovingObstacle on '" + gameObject().name() + "': Speed and Length must be above zero");
        setEnabled(false);
        return;
    }
    // With Speed 2 and Length 4, Duration is 2 and time grows by 2 a second, so a pass takes 1
    // second.
    Duration = Length / Speed;
    glm::vec3 p = transform().position();
    glm::vec3 r = transform().right();
    // Length 4 and Offset 1 put the ends 3 to the left and 1 to the right of the placed position;
    // time then starts at 3/4 of Duration, where the wall already stands.
    StartPos = p - r * (Offset + 0.5f * Length);
    EndPos = p + r * (0.5f * Length - Offset);
    time = glm::length(p - StartPos) / Length * Duration;
    view_ = world().system<ViewCulling>();
    physics_ = PhysicsWorld::of(world());
    collider_ = Handle<Collider>(gameObject().getComponent<Collider>());
}

bool MovingObstacle::unseen() {
    // A count above zero means view_ passed the null check below. A jump of the view voids the
    // remaining frames.
    if (unseenFor_ > 0 && view_->jumps() == viewJumps_) {
        --unseenFor_;
        return true;
    }
    unseenFor_ = 0;
    // Without its collider it may be out of Bullet's world for other reasons: posed as always.
    Collider* c = collider_.get();
    // A wall still simulated can be hit, so it must be posed.
    if (!view_ || !physics_ || !c || physics_->simulates(*c)) return false;
    // The whole path, with the wall's own size about it.
    const glm::vec3 s = transform().lossyScale();
    const float reach = 0.5f * Length + std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}) + 1.0f;
    unseenFor_ = view_->framesOutOfReach(0.5f * (StartPos + EndPos), reach);
    viewJumps_ = view_->jumps();
    return unseenFor_ > 0;
}

void MovingObstacle::update() {
    float d = Right ? world().clock().deltaTime : -world().clock().deltaTime;
    time = std::clamp(time + d * Speed, 0.0f, Duration);
    float f = time / Duration;
    if (!unseen()) transform().setPosition(glm::mix(StartPos, EndPos, f));
    // Exact comparison works because the clamp lands time on 0 or Duration itself.
    if (f == 1.0f)
        Right = false;
    else if (f == 0.0f)
        Right = true;
}

}  // namespace sr
