#pragma once
// The physics façade: owns the Bullet world (which no other header shows), keeps bodies and
// colliders in step with their transforms, steps the simulation in the fixed step and delivers
// trigger and collision contacts to behaviours afterwards. See docs/physics.md.
//
//   PhysicsWorld physics;
//   physics.configure(content.layerFile());
//   world.addSystem(&physics);

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/layer_mask.h"
#include "engine/core/system.h"
#include "engine/data/load_context.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/constant_force.h"
#include "engine/physics/rigid_body.h"

namespace sr {

namespace physics_detail {
class Impl;
}

enum class QueryTriggers { Collide, Ignore };

class PhysicsWorld : public System {
public:
    // The physics library's version as "major.minor" (for --version).
    static std::string libraryVersion();
    // Bullet's pools, sized above the peak of a level so that steady play allocates nothing.
    struct Settings {
        int maxPersistentManifolds = 4096;
        int maxCollisionAlgorithms = 4096;
    };
    PhysicsWorld();
    explicit PhysicsWorld(const Settings& settings);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics system added to the world, or null.
    static PhysicsWorld* of(World& world);

    // Reads gravity and the collision matrix from the layers file (docs/physics.md). On an error
    // nothing changes; each error names `file`, the JSON path and what was expected.
    bool configure(const nlohmann::json& layersFile, std::vector<LoadError>* errors = nullptr,
                   const std::string& file = "content/layers.json");
    // Checks a layers file's physics settings without applying them (for validation).
    static std::vector<LoadError> checkSettings(const nlohmann::json& layersFile,
                                                const std::string& file = "content/layers.json");

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& g);
    bool layersCollide(int a, int b) const;
    void setLayersCollide(int a, int b, bool collide);

    // The closest collider on a layer in `mask` along the ray, within maxDistance (INFINITY: no
    // limit). Rays that start inside a collider do not hit it. Transforms moved since the last
    // step are taken into account.
    bool raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                 QueryTriggers triggers = QueryTriggers::Collide);

    // Pushes transform changes into the simulation now (steps and rays do this themselves).
    void syncTransforms();

    // Keeps Bullet's work to the surroundings of `focus` (the player): colliders and bodies whose
    // bounds lie wholly outside the box of `halfExtents` about it are held out of Bullet's world
    // (records, poses, velocities and sleep kept, so a far moving wall costs only its own
    // behaviour) and come back as the focus nears them. Held out, nothing meets them and rays miss
    // them; a contact they had carries on, with no exit or second enter. Make the box larger than
    // anything the focus can reach or meet in a step. A null focus, or a focus that is destroyed:
    // everything is simulated (the default). See docs/physics.md.
    void setActiveRegion(GameObject* focus, const glm::vec3& halfExtents);
    // Whether the collider is in Bullet's world now (built and not held out by the region).
    bool simulates(const Collider& c) const;

    struct Stats {
        int bodies = 0;      // rigid bodies in the simulation, held out or not
        int colliders = 0;   // colliders in the simulation, held out or not
        int touching = 0;    // collider pairs touching after the last step
        int heldOutBodies = 0;     // bodies the active region holds out of Bullet's world
        int heldOutColliders = 0;  // statics and triggers of their own it holds out
    };
    Stats stats() const;

    // --- System ---
    void fixedStep(World& world, float dt) override;
    void sceneLoaded(World& world) override;

    physics_detail::Impl& impl() { return *impl_; }

private:
    std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace sr
