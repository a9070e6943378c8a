#pragma once
// What contact callbacks and rays hand to game code. Plain values and engine pointers only.

#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace sr {

class GameObject;

struct ContactPoint {
    glm::vec3 point{0.0f};   // world space, midway between the two surfaces
    glm::vec3 normal{0.0f};  // unit, from the other collider towards this one
    float separation = 0.0f; // negative while the shapes overlap
};

// Handed to onCollisionEnter/onCollisionExit; valid for the duration of the call only.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    RigidBody* rigidBody = nullptr;  // the other collider's body, null when static
    std::vector<ContactPoint> contacts;  // empty on exit
    // This body's velocity minus the other's at the start of the step (a carried body includes
    // the motion of what carries it).
    glm::vec3 relativeVelocity{0.0f};
};

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

}  // namespace sr
