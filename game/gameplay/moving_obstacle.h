#pragma once
// Slides an obstacle back and forth across its own right axis, bouncing between the two ends of
// its path. Time along the path is counted in units of Length / Speed but advances by frame time
// times Speed, so a pass takes Length / Speed^2 seconds.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class Collider;
class PhysicsWorld;
class TypeRegistry;
class ViewCulling;

class MovingObstacle : public Component {
public:
    float Speed = 1.0f;
    float Length = 4.0f;
    float Offset = 0.0f;
    bool Right = true;
    glm::vec3 StartPos{0.0f};
    glm::vec3 EndPos{0.0f};
    float time = 0.0f;
    float Duration = 0.0f;

    void start() override;
    void update() override;
    unsigned frameCallbacks() const override { return kUpdate; }

    static void reflect(TypeRegistry& registry);

private:
    // Far past the camera's reach and held out of the physics world, nothing sees where the wall
    // is: its time runs on, but it is not posed until it could be seen again (then exactly where
    // it would have been), so a long level's far walls cost no transform or physics work.
    bool unseen();
    ViewCulling* view_ = nullptr;
    PhysicsWorld* physics_ = nullptr;
    Handle<Collider> collider_;
    uint32_t unseenFor_ = 0;   // frames it may stay unposed without looking again
    uint32_t viewJumps_ = 0;   // the view's jumps when that was reckoned
};

}  // namespace sr
