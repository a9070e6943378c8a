// A level-sized world stepped through the façade and, side by side, the same bodies in a bare
// Bullet world: time per step, the ratio of the two, and heap allocations per step in steady
// play (counted through a global operator new and Bullet's own allocator hook).
//
// The level: 40 ground tiles and 20 walls (static), 100 pickup triggers along a loop that only
// the player's layer meets, 194 loose cubes (free only to fall, as every cube of the game is)
// resting in towers of two beside the loop, and the
// player: a kinematic holder running round the loop carrying 5 cubes that may only fall, and a
// character on top. 201 bodies in all.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"

// --- allocation counting ---

namespace {
// Running total for the whole process, fed by both the global operator new and Bullet's hook. It
// is never reset, so every reader takes the difference of two loads. Relaxed ordering is enough
// because the counter guards no other data.
std::atomic<uint64_t> gAllocs{0};
// Goes straight to malloc, not through operator new, so a Bullet allocation is counted once.
// Unlike operator new it hands back null on failure.
void* countedAlloc(size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void countedFree(void* p) { std::free(p); }
// The global instance's constructor runs during static initialisation, so the hook is in place
// before main builds a Bullet world in either level. Classes that allocate through Bullet's own
// allocator would otherwise bypass the count.
struct InstallBulletHook {
    InstallBulletHook() { btAlignedAllocSetCustom(countedAlloc, countedFree); }
} gInstallBulletHook;
}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the scalar form, which does the counting; adding to the counter here as well would
// count each array twice.
void* operator new[](size_t n) { return operator new(n); }
// All the delete forms use free because the matching memory came from malloc. They do not touch
// the counter, which records allocations made, not blocks still alive.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace sr;

constexpr float kDt = 0.02f;
constexpr float kLoopRadius = 30.0f;
constexpr float kSpeed = 6.0f;  // units per second round the loop
constexpr int kStackCubes = 5;
constexpr int kTiles = 40, kWalls = 20, kPickups = 100, kLooseCubes = 194;

// Layer numbers serve as indices into the façade's 32 layer names and as shift counts in
// BareLevel::bit, so they must stay distinct and within 0 to 31. kGround, for example, is slot 8
// there and mask 256 here.
enum : int { kGround = 8, kPlayer = 9, kCube = 10, kObstacle = 11, kPickup = 12 };

struct LevelLayout {
    std::vector<glm::vec3> tiles, walls, pickups, loose;
    // Parallel to tiles: entry i is the yaw of tile i, so the two vectors must be filled together.
    std::vector<glm::quat> tileTurns;  // tiles and walls follow the loop
};

// Both levels build from this one function, so a change to a position here reaches both sides of
// the comparison.
LevelLayout layout() {
    LevelLayout l;
    for (int i = 0; i < kTiles; ++i) {
        // Forty tiles sit 9 degrees apart, about 4.7 units along the loop. Being 6 units wide they
        // overlap, which leaves no gap in the track. The centre at -0.5 with a height of 1 puts
        // the walking surface at y = 0.
        float a = 6.2831853f * float(i) / kTiles;
        l.tiles.push_back(glm::vec3(std::cos(a) * kLoopRadius, -0.5f, std::sin(a) * kLoopRadius));
        // A yaw of -a turns local x to point outward from the loop's centre and local z along its
        // tangent.
        l.tileTurns.push_back(glm::angleAxis(-a, glm::vec3(0, 1, 0)));
    }
    for (int i = 0; i < kWalls; ++i) {
        // The half step puts the first wall at 9 degrees and the rest 18 degrees apart. The extra
        // 4 units of radius place them beyond the tiles, whose outer edge is at about 33.
        float a = 6.2831853f * (float(i) + 0.5f) / kWalls;
        l.walls.push_back(glm::vec3(std::cos(a) * (kLoopRadius + 4.0f), 1.0f, std::sin(a) * (kLoopRadius + 4.0f)));
    }
    for (int i = 0; i < kPickups; ++i) {
        float a = 6.2831853f * float(i) / kPickups;
        l.pickups.push_back(glm::vec3(std::cos(a) * kLoopRadius, 1.0f, std::sin(a) * kLoopRadius));
    }
    // Towers of two on the track's outer edge, clear of the player's path.
    for (int i = 0; i < kLooseCubes; ++i) {
        // Consecutive indices share a tower: i = 4 and i = 5 both give spot 2, at heights 0.5 and
        // 1.5. The count must stay even. With 195 cubes the divisor would still be 97, and the
        // last cube would land at a full turn, inside the first tower.
        int spot = i / 2, level = i % 2;
        float a = 6.2831853f * float(spot) / (kLooseCubes / 2);
        float r = kLoopRadius + 2.5f;
        l.loose.push_back(glm::vec3(std::cos(a) * r, 0.5f + float(level) * 1.0f, std::sin(a) * r));
    }
    return l;
}

glm::vec3 playerPos(int step) {
    float a = kSpeed * kDt * float(step) / kLoopRadius;
    return glm::vec3(std::cos(a) * kLoopRadius, 0.0f, std::sin(a) * kLoopRadius);
}
// Must use the same angle as playerPos, or the holder would drift out of line with its path.
glm::quat playerRot(int step) {
    float a = kSpeed * kDt * float(step) / kLoopRadius;
    // Heading along the tangent of the loop.
    return glm::angleAxis(-a, glm::vec3(0, 1, 0));
}

// --- the façade world ---

class Pickup : public Component {
public:
    int hits = 0;
    void onTriggerEnter(Collider&) override { ++hits; }
    unsigned frameCallbacks() const override { return 0; }
};

struct FacadeLevel {
    TypeRegistry registry;
    std::unique_ptr<World> world;
    std::unique_ptr<PhysicsWorld> physics;
    GameObject* player = nullptr;
    int step = 0;

    FacadeLevel() {
        registerPhysicsTypes(registry);
        TypeBuilder<Pickup>(registry, "Pickup");
        world = std::make_unique<World>(registry);
        physics = std::make_unique<PhysicsWorld>();
        world->addSystem(physics.get());
        // The array index is the layer number. Slots not named below stay empty strings, and the
        // same array goes to both the world and the physics settings so the two agree.
        auto names = std::array<std::string, 32>{};
        names[0] = "Default";
        names[kGround] = "Ground";
        names[kPlayer] = "Player";
        names[kCube] = "Cube";
        names[kObstacle] = "Obstacle";
        names[kPickup] = "Pickup";
        world->setLayerNames(names);
        nlohmann::json settings = nlohmann::json::object();
        settings["layers"] = names;
        // Rules refer to layers by name, so these strings must match the names assigned above.
        settings["collidesOnlyWith"]["Pickup"] = nlohmann::json::array({"Player"});
        // The arrays are spelled out because nlohmann reads a plain braced list of string-led
        // pairs as an object, here with the key Player twice.
        settings["ignoreCollisions"] = nlohmann::json::array(
            {nlohmann::json::array({"Player", "Ground"}), nlohmann::json::array({"Player", "Obstacle"})});
        // Stops the run, since timings taken under other collision rules would not compare with
        // the bare world.
        if (!physics->configure(settings)) std::abort();

        const LevelLayout l = layout();
        // With a parent, pos is local to it; without one, it is a world position. The stacked
        // cubes and the hero rely on the local form to start above the player.
        auto box = [&](const char* name, glm::vec3 pos, glm::vec3 size, int layer, Transform* parent = nullptr) {
            GameObject* o = world->createObject(name, parent);
            o->setLayer(layer);
            if (parent)
                o->transform().setLocalPosition(pos);
            else
                o->transform().setPosition(pos);
            o->addComponent<BoxCollider>()->setSize(size);
            return o;
        };
        for (size_t i = 0; i < l.tiles.size(); ++i)
            box("Tile", l.tiles[i], glm::vec3(6, 1, 6), kGround)->transform().setRotation(l.tileTurns[i]);
        for (auto& p : l.walls) box("Wall", p, glm::vec3(2, 2, 0.5f), kObstacle);
        for (auto& p : l.pickups) {
            GameObject* g = box("Gem", p, glm::vec3(0.6f), kPickup);
            g->getComponent<BoxCollider>()->setTrigger(true);
            g->addComponent<Pickup>();
        }
        // Loose cubes come from the same template as stacked ones: free only to fall.
        for (auto& p : l.loose) {
            GameObject* c = box("Loose", p, glm::vec3(1), kCube);
            c->addComponent<RigidBody>()->setConstraints(RigidbodyConstraints::FreezeRotation |
                                                         RigidbodyConstraints::FreezePositionX |
                                                         RigidbodyConstraints::FreezePositionZ);
        }
        player = box("Player", playerPos(0), glm::vec3(1.2f, 0.1f, 1.2f), kPlayer);
        // The collider is 0.1 high, so lowering its centre by 0.05 puts its top face exactly at
        // the player's origin, where the lowest cube rests.
        player->getComponent<BoxCollider>()->setCenter(glm::vec3(0, -0.05f, 0));
        player->addComponent<RigidBody>()->setKinematic(true);
        for (int i = 0; i < kStackCubes; ++i) {
            // Unit cubes centred at 0.5, 1.5 and so on up to 4.5 start face to face, with the top
            // of the stack at 5. As children of the player they are placed relative to it.
            GameObject* c = box("StackCube", glm::vec3(0, 0.5f + float(i), 0), glm::vec3(1), kCube, &player->transform());
            c->addComponent<RigidBody>()->setConstraints(RigidbodyConstraints::FreezeRotation |
                                                         RigidbodyConstraints::FreezePositionX |
                                                         RigidbodyConstraints::FreezePositionZ);
        }
        // The hero is 1.8 high, so a centre at 5 + 0.9 = 5.9 puts its feet on top of the fifth
        // cube. It shares the player's layer and so ignores ground and walls too.
        GameObject* hero = box("Hero", glm::vec3(0, float(kStackCubes) + 0.9f, 0), glm::vec3(0.5f, 1.8f, 0.5f), kPlayer,
                               &player->transform());
        hero->addComponent<RigidBody>()->setConstraints(RigidbodyConstraints::FreezeRotation |
                                                        RigidbodyConstraints::FreezePositionX |
                                                        RigidbodyConstraints::FreezePositionZ);
    }
    // The step number goes up first because the constructor already placed the player at step 0.
    // The player moves before the physics step so that the step sees the new pose. The clock is
    // advanced by hand because fixedStep is called directly, which keeps the measurement to the
    // physics system.
    void stepOnce() {
        ++step;
        player->transform().setPositionAndRotation(playerPos(step), playerRot(step));
        world->clock().fixedTime += kDt;
        physics->fixedStep(*world, kDt);
    }
};

// --- the same bodies on bare Bullet ---

struct BareLevel {
    // The world is built from pointers to the four objects declared before it, and members are
    // constructed in declaration order, so it must stay below them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    // Holds the bodies as well as the static objects. The raw pointers in player and carried point
    // into it and survive its growth, because only the unique_ptrs move.
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btRigidBody* player = nullptr;
    std::vector<btRigidBody*> carried;
    std::vector<float> carriedLocalY;
    int step = 0;

    static int bit(int layer) { return 1 << layer; }

    BareLevel() {
        dynamics.setGravity(btVector3(0, -9.81f, 0));
        // Bullet then refreshes bounding boxes only for active objects, so the sleeping statics
        // cost nothing in that pass. Anything that moves must therefore be kept active.
        dynamics.setForceUpdateAllAabbs(false);
        const LevelLayout l = layout();
        auto shape = [&](glm::vec3 size) {
            // Bullet boxes take half extents, hence the 0.5. One shape is shared by all objects of
            // the same size.
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
            return shapes.back().get();
        };
        auto statics = [&](glm::vec3 p, btCollisionShape* s, int layer, int mask, bool trigger,
                           glm::quat q = glm::quat(1, 0, 0, 0)) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(s);
            // glm's constructor takes w first while Bullet's takes it last, so the components are
            // passed by name. The transform must be set before the object is added, because its
            // bounding box is computed then and is not refreshed while it sleeps.
            o->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z)));
            // Triggers still produce contacts but do not push the other body.
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
            o->setActivationState(ISLAND_SLEEPING);
            dynamics.addCollisionObject(o.get(), bit(layer), mask);
            objects.push_back(std::move(o));
        };
        auto bodyOf = [&](glm::vec3 p, btCollisionShape* s, float mass, int layer, int mask) {
            btVector3 inertia(0, 0, 0);
            // A mass of zero marks the body as immovable and leaves its inertia at zero; the plate
            // uses this.
            if (mass > 0) s->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, s, inertia);
            ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            auto b = std::make_unique<btRigidBody>(ci);
            btRigidBody* raw = b.get();
            dynamics.addRigidBody(raw, bit(layer), mask);
            objects.push_back(std::move(b));
            return raw;
        };
        const int all = -1;
        btCollisionShape* tile = shape(glm::vec3(6, 1, 6));
        btCollisionShape* wall = shape(glm::vec3(2, 2, 0.5f));
        btCollisionShape* gem = shape(glm::vec3(0.6f));
        btCollisionShape* cube = shape(glm::vec3(1));
        btCollisionShape* plate = shape(glm::vec3(1.2f, 0.1f, 1.2f));
        btCollisionShape* hero = shape(glm::vec3(0.5f, 1.8f, 0.5f));
        // The same filtering as the façade's: pickups meet only the player; the player's plate
        // meets neither ground nor walls; statics never pair with statics.
        const int notStaticPairs = all & ~(bit(kGround) | bit(kObstacle) | bit(kPickup));
        for (size_t i = 0; i < l.tiles.size(); ++i)
            statics(l.tiles[i], tile, kGround, all & ~bit(kPlayer) & ~bit(kPickup), false, l.tileTurns[i]);
        for (auto& p : l.walls) statics(p, wall, kObstacle, all & ~bit(kPlayer) & ~bit(kPickup), false);
        // Bullet's default filter needs each side's mask to contain the other's group, so this
        // mask alone is not enough: the plate and the hero also list the pickup bit.
        for (auto& p : l.pickups) statics(p, gem, kPickup, bit(kPlayer), true);
        for (auto& p : l.loose) {
            btRigidBody* b = bodyOf(p, cube, 1.0f, kCube, all & ~bit(kPickup));
            b->setLinearFactor(btVector3(0, 1, 0));
            b->setAngularFactor(btVector3(0, 0, 0));
        }
        // The plate's body sits at the plate's centre, 5 cm below the player's origin.
        player = bodyOf(playerPos(0) + glm::vec3(0, -0.05f, 0), plate, 0.0f, kPlayer, bit(kPickup) | bit(kCube));
        // The flag is added to those already set. Kinematic means the code moves the body and the
        // solver does not.
        player->setCollisionFlags(player->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Keeps the plate active, which it needs to have its bounding box refreshed as it runs
        // round the loop.
        player->setActivationState(DISABLE_DEACTIVATION);
        // The inclusive bound adds one pass for the hero after the five cubes.
        for (int i = 0; i <= kStackCubes; ++i) {
            const bool isHero = i == kStackCubes;
            float y = isHero ? float(kStackCubes) + 0.9f : 0.5f + float(i);
            // The hero's mask works out as everything but ground and obstacles: notStaticPairs
            // drops pickups as well, and the OR puts them back. Cubes take everything but pickups.
            btRigidBody* b = bodyOf(playerPos(0) + glm::vec3(0, y, 0), isHero ? hero : cube, 1.0f,
                                    isHero ? kPlayer : kCube, isHero ? notStaticPairs | bit(kPickup) : all & ~bit(kPickup));
            b->setLinearFactor(btVector3(0, 1, 0));
            b->setAngularFactor(btVector3(0, 0, 0));
            carried.push_back(b);
            carriedLocalY.push_back(y);
        }
    }

    void stepOnce() {
        ++step;
        glm::vec3 p = playerPos(step);
        glm::quat q = playerRot(step);
        btQuaternion bq(q.x, q.y, q.z, q.w);
        // The 0.05 offset can be applied in world space because the rotation is only about the
        // vertical axis.
        player->setWorldTransform(btTransform(bq, btVector3(p.x, p.y - 0.05f, p.z)));
        // Carried bodies go where the holder takes them, keeping the height they fell to.
        for (btRigidBody* b : carried) {
            btVector3 o = b->getWorldTransform().getOrigin();
            // Only x, z and the turn are overwritten. Height comes from the simulation and the
            // velocity is left alone, so falling carries on between steps. Using the holder's x
            // and z directly works because every carried body is centred on it.
            b->setCenterOfMassTransform(btTransform(bq, btVector3(p.x, o.y(), p.z)));
            // Setting a transform does not wake a body, and one that had fallen asleep would keep
            // a stale bounding box while being carried away.
            b->activate(true);
        }
        // Zero substeps makes Bullet take exactly one step of the given length, with no
        // accumulator or interpolation, to match the façade's single fixedStep.
        dynamics.stepSimulation(kDt, 0, kDt);
    }
};

// A lap is about 188.5 units, or some 1571 steps, so the warm-up covers the whole loop and lets
// buffers grow before anything is counted.
constexpr int kWarmupSteps = 4000;  // two laps: every pair the loop makes has been made once

// Steps the two levels in turn within each iteration, so that both are at the same point of the
// loop and share the machine's conditions. The library's own time covers the pair; the separate
// figures are in the counters.
void BM_LevelStepFacadeAgainstBareBullet(benchmark::State& state) {
    FacadeLevel facade;
    BareLevel bare;
    for (int i = 0; i < kWarmupSteps; ++i) {
        facade.stepOnce();
        bare.stepOnce();
    }
    using clock = std::chrono::steady_clock;
    double facadeSeconds = 0, bareSeconds = 0;
    uint64_t facadeAllocs = 0, bareAllocs = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        uint64_t a0 = gAllocs.load(std::memory_order_relaxed);
        auto t0 = clock::now();
        facade.stepOnce();
        auto t1 = clock::now();
        // Read after t1, so the façade's interval holds nothing but its step and one clock call.
        uint64_t a1 = gAllocs.load(std::memory_order_relaxed);
        bare.stepOnce();
        auto t2 = clock::now();
        uint64_t a2 = gAllocs.load(std::memory_order_relaxed);
        facadeSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        facadeAllocs += a1 - a0;
        bareAllocs += a2 - a1;
        ++steps;
    }
    // At least 1, so that a run without iterations does not divide by zero.
    const double n = double(std::max<int64_t>(steps, 1));
    state.counters["facade_us_per_step"] = facadeSeconds / n * 1e6;
    state.counters["bare_us_per_step"] = bareSeconds / n * 1e6;
    state.counters["ratio"] = bareSeconds > 0 ? facadeSeconds / bareSeconds : 0.0;
    state.counters["facade_allocs_per_step"] = double(facadeAllocs) / n;
    state.counters["bare_allocs_per_step"] = double(bareAllocs) / n;
    // These stats and the awake count below describe the state after the last step, not an average
    // over the run.
    state.counters["bodies"] = facade.physics->stats().bodies;
    state.counters["colliders"] = facade.physics->stats().colliders;
    state.counters["touching"] = facade.physics->stats().touching;
    int awake = 0;
    for (int i = 0; i < bare.dynamics.getNumCollisionObjects(); ++i) {
        btCollisionObject* o = bare.dynamics.getCollisionObjectArray()[i];
        // Leaves out the level's statics and the kinematic plate, so the count can reach at most
        // 200: 194 loose cubes, five carried ones and the hero. The carried six are woken on every
        // step; resting towers can fall asleep.
        if (!o->isStaticOrKinematicObject() && o->isActive()) ++awake;
    }
    state.counters["awake_bodies"] = awake;
}
// The fixed count makes every run cover the same stretch, 720 units or about 3.8 laps, so the
// counters compare between runs.
BENCHMARK(BM_LevelStepFacadeAgainstBareBullet)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// Measures the façade without a second world competing for the caches. Building and warming up
// happen before the loop, so they enter neither the time nor the allocation count.
void BM_FacadeStep(benchmark::State& state) {
    FacadeLevel facade;
    for (int i = 0; i < kWarmupSteps; ++i) facade.stepOnce();
    uint64_t a0 = gAllocs.load();
    for (auto _ : state) facade.stepOnce();
    state.counters["allocs_per_step"] = double(gAllocs.load() - a0) / double(state.iterations());
}
// The library picks the iteration count here and may call the function several times to find it,
// building and warming a new level on each call.
BENCHMARK(BM_FacadeStep)->Unit(benchmark::kMicrosecond);

// The counterpart of BM_FacadeStep, with the same warm-up, so the two results can be set side by
// side.
void BM_BareBulletStep(benchmark::State& state) {
    BareLevel bare;
    for (int i = 0; i < kWarmupSteps; ++i) bare.stepOnce();
    uint64_t a0 = gAllocs.load();
    for (auto _ : state) bare.stepOnce();
    state.counters["allocs_per_step"] = double(gAllocs.load() - a0) / double(state.iterations());
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
