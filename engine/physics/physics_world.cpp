// The façade: setting up Bullet and the PhysicsWorld calls. Bodies are built in bodies.cpp, kept
// in step with transforms in sync.cpp, rays in rays.cpp, contacts in contacts.cpp.

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/core/log.h"
#include "engine/physics/physics_impl.h"

namespace sr {

using namespace physics_detail;

namespace physics_detail {

namespace {

struct PairInfo {
    Motion motion = Motion::Static;
    bool trigger = false;
    const BodyRec* owner = nullptr;
};

PairInfo infoOf(const btCollisionObject* o) {
    PairInfo p;
    if (o->getUserIndex() == kBodyObject) {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        p.motion = b->motion;
        p.owner = b;
    } else if (o->getUserIndex() == kColliderObject) {
        auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
        p.trigger = r->trigger;
        p.owner = r->body;
        p.motion = r->body ? r->body->motion : Motion::Static;
    }
    return p;
}

// Which broadphase pairs exist: the layer matrix (group/mask bits), then nothing between parts
// of one body, solid pairs only where something is simulated, trigger pairs where something
// moves as a body. Pairs that can never report are never made, which is what keeps triggers cheap.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        PairInfo a = infoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        PairInfo b = infoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (a.owner && a.owner == b.owner) return false;
        if (!a.trigger && !b.trigger) return a.motion == Motion::Simulated || b.motion == Motion::Simulated;
        return a.motion != Motion::Static || b.motion != Motion::Static;
    }
};

}  // namespace

// --- Impl: set-up ---

Impl::Impl(const PhysicsWorld::Settings& s) {
    collideMask.fill(0xFFFFFFFFu);
    btDefaultCollisionConstructionInfo ci;
    ci.m_defaultMaxPersistentManifoldPoolSize = s.maxPersistentManifolds;
    ci.m_defaultMaxCollisionAlgorithmPoolSize = s.maxCollisionAlgorithms;
    config = std::make_unique<btDefaultCollisionConfiguration>(ci);
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    dynamics->setGravity(toBt(gravity));
    // Static objects keep their bounds until we move them (updateSingleAabb); walking all of them
    // every step is what a level full of static tiles and triggers would otherwise pay for.
    dynamics->setForceUpdateAllAabbs(false);
    filter = std::make_unique<PairFilter>();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    touching.reserve(1024);
    pairIndex.reserve(1024);
    pending.reserve(256);
    snapshot.reserve(256);
    pendingContacts.reserve(1024);
    snapshotContacts.reserve(1024);
    scratch.contacts.reserve(64);
    receivers.reserve(32);
    colliders.reserve(512);
    staleAabbs.reserve(512);
    queryPoses.reserve(512);
    bodies.reserve(512);
    retired.reserve(64);  // pickups leave in bursts
    spareColliders.reserve(kSpareRecords);
    spareWatches.reserve(kSpareRecords);
    // The active region moves records between these during play: sized so that it allocates nothing.
    region.active.reserve(1024);
    region.parked.reserve(512);
    region.movedStatics.reserve(64);
    rebindRoots.reserve(64);
    moves.moved.reserve(256);
    movedNow.reserve(256);
    movedRecs.reserve(256);
}

Impl::~Impl() {
    for (JointRec& j : joints) dropJoint(j);
    // Components may outlive the physics world (the World goes later): cut them loose first.
    for (BodyRec* b : region.parked) bodies.push_back(b);
    region.parked.clear();
    for (ColliderRec* r : colliders) {
        if (inBullet(r->object.get())) dynamics->removeCollisionObject(r->object.get());
        r->comp->rec_ = nullptr;
        r->tr->unwatch();
    }
    for (BodyRec* b : bodies) {
        if (inBullet(b->body.get())) dynamics->removeRigidBody(b->body.get());
        b->comp->rec_ = nullptr;
        b->tr->unwatch();
    }
    for (ColliderRec* r : colliders) delete r;
    for (BodyRec* b : bodies) delete b;
    colliders.clear();
    bodies.clear();
}

void Impl::addObject(btCollisionObject* o, int layer) {
    dynamics->addCollisionObject(o, int(1u << layer), int(collideMask[size_t(layer)]));
}

void Impl::addBody(BodyRec& b) {
    if (b.solids.empty())
        dynamics->addRigidBody(b.body.get(), 0, 0);
    else
        dynamics->addRigidBody(b.body.get(), int(1u << b.layer), int(collideMask[size_t(b.layer)]));
}

}  // namespace physics_detail

// --- PhysicsWorld ---

PhysicsWorld::PhysicsWorld() : PhysicsWorld(Settings{}) {}
PhysicsWorld::PhysicsWorld(const Settings& settings) : impl_(std::make_unique<Impl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::of(World& world) { return world.system<PhysicsWorld>(); }

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(const glm::vec3& g) {
    impl_->gravity = g;
    impl_->dynamics->setGravity(toBt(g));
    // Bodies take gravity when added: hand the new one to those already there, held out or not.
    for (auto* list : {&impl_->bodies, &impl_->region.parked})
        for (BodyRec* b : *list)
            if (b->body && b->motion == Motion::Simulated && b->comp->useGravity()) {
                b->body->setGravity(toBt(g));
                b->body->activate(true);
            }
}

bool PhysicsWorld::layersCollide(int a, int b) const { return (impl_->collideMask[size_t(a & 31)] >> (b & 31)) & 1u; }

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    a &= 31;
    b &= 31;
    if (layersCollide(a, b) == collide) return;
    auto& m = impl_->collideMask;
    if (collide) {
        m[size_t(a)] |= 1u << b;
        m[size_t(b)] |= 1u << a;
    } else {
        m[size_t(a)] &= ~(1u << b);
        m[size_t(b)] &= ~(1u << a);
    }
    // Remake everything with the new masks (settings change at start-up, not in play).
    impl_->releaseRegion();
    for (ColliderRec* r : impl_->colliders) r->pending = true;
    for (BodyRec* bd : impl_->bodies) impl_->markBodyDirty(*bd);
    impl_->structureDirty = true;
}

bool PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                           QueryTriggers triggers) {
    return impl_->raycast(origin, direction, maxDistance, mask, hit, triggers);
}

void PhysicsWorld::syncTransforms() { impl_->sync(); }

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.bodies = int(impl_->bodies.size() + impl_->region.parked.size());
    s.colliders = int(impl_->colliders.size());
    s.touching = int(impl_->touching.size());
    s.heldOutBodies = int(impl_->region.parked.size());
    s.heldOutColliders = impl_->region.parkedStatics;
    return s;
}

void PhysicsWorld::setActiveRegion(GameObject* focus, const glm::vec3& halfExtents) {
    impl_->setRegion(focus, halfExtents);
}

bool PhysicsWorld::simulates(const Collider& c) const { return impl_->simulates(c); }

void PhysicsWorld::fixedStep(World& world, float dt) {
    Impl& m = *impl_;
    m.world = &world;
    if (!m.scanned) m.scan(world);
    m.sync(Impl::SyncFor::Step);
    m.step(dt);
    m.writeBack();
    m.collectContacts(dt);
    m.dispatch();
}

void PhysicsWorld::sceneLoaded(World& world) {
    if (!impl_->scanned) impl_->scan(world);
    impl_->world = &world;
}

}  // namespace sr

namespace sr {

std::string PhysicsWorld::libraryVersion() {
    int v = btGetVersion();  // e.g. 324 for 3.24
    return std::to_string(v / 100) + "." + (v % 100 < 10 ? "0" : "") + std::to_string(v % 100);
}

}  // namespace sr
