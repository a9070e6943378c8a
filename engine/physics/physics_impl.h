#pragma once
// Inside the physics façade: the Bullet world and the records that tie components to Bullet
// objects. Only the physics module's own .cpp files include this.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/world.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/physics_world.h"

namespace sr::physics_detail {

enum class Motion : uint8_t { Static, Kinematic, Simulated };

// What a Bullet object's user index says its user pointer is.
enum UserKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyRec;

inline constexpr int kChainMax = 8;
inline constexpr float kFriction = 0.5f;

class Impl;

struct ColliderRec {
    Impl* impl = nullptr;
    Collider* comp = nullptr;
    GameObject* obj = nullptr;  // the component's, kept here for the per-step walk
    Transform* tr = nullptr;
    Handle<Collider> handle;
    uint32_t id = 0;  // new each time the collider joins the simulation; pair keys and order
    bool inSim = false;
    bool pending = false;  // joined, Bullet side not built yet
    BodyRec* body = nullptr;  // the body whose compound holds it, or that it follows (triggers)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // statics and triggers have their own
    int childIndex = -1;  // in the body's shape list
    uint64_t syncedVersion = 0;
    glm::vec3 bakedScale{1.0f};
    int layer = 0;
    bool trigger = false;
    bool movedStatic = false;
    bool aabbStale = false;  // moved for a query, bounds not yet in the broadphase
    // Ancestors from the parent up to the owning body's object (or the root), to notice re-parenting.
    std::array<Transform*, kChainMax> chain{};
    int chainLen = 0;
    bool chainOverflow = false;
    size_t listIndex = 0;
    // The active region (region.cpp): a static or a trigger of its own held out of Bullet's world
    // far from the focus (a body's colliders go with their body).
    enum class RegionSlot : uint8_t { None, Grid, Moved };
    bool parked = false;
    bool movedOut = false;  // moved while held out: posed again on the way back
    RegionSlot regionSlot = RegionSlot::None;  // in the region's grid, or its list of moved statics
    size_t activeIndex = SIZE_MAX;  // in the region's list of gridded statics in the world
    uint32_t visit = 0;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // bounds when gridded or held out
    float reach = 0.0f;  // of the bounds from the collider's centre, whichever way it turns
};

struct BodyRec {
    Impl* impl = nullptr;
    RigidBody* comp = nullptr;
    GameObject* obj = nullptr;
    Transform* tr = nullptr;
    Handle<RigidBody> handle;
    bool inSim = false;
    bool dirty = true;  // shape, mass or kind to rebuild before the next step
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionShape> ownShape;  // compound or empty shape when it has several/none
    std::vector<ColliderRec*> solids;
    Motion motion = Motion::Simulated;
    uint64_t syncedVersion = 0;
    int depth = 0;
    int layer = 0;
    glm::vec3 stepVelocity{0.0f};
    bool aabbStale = false;  // moved for a query, bounds not yet in the broadphase
    bool posedForQuery = false;  // in Impl::queryPoses: moved, not yet posed in Bullet
    bool awakeInStep = true;  // simulated and awake when the step began (or not simulated)  // at the start of the step, carried motion included
    // A lone collider off the object's origin: the Bullet body sits at the collider's centre
    // (its centre of mass) instead of holding a compound shape, which would cost a heap
    // allocation for every new pair it makes.
    btVector3 comOffset{0, 0, 0};
    btVector3 lastOrigin{0, 0, 0};       // of the object, after the last step
    btVector3 stepStartOrigin{0, 0, 0};  // after this step's teleports, before the simulation
    size_t listIndex = 0;  // in `bodies`, or in the region's held-out list when parked
    std::vector<ColliderRec*> followers;  // its triggers, objects of their own that follow it
    // Held out of Bullet's world with its colliders, far from the focus: velocities, sleep and
    // contacts kept as they were until it comes back.
    bool parked = false;
    bool movedOut = false;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // bounds when held out
    float reach = 0.0f;  // of the bounds from the object's origin, whichever way it turns
    uint32_t backAt = 0;  // the region's look that brought it back
};

struct JointRec {
    Handle<CharacterJoint> joint;
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;  // the bodies the constraint was made for
    btRigidBody* b = nullptr;
};

struct ForceRec {
    Handle<ConstantForce> force;
    Handle<RigidBody> body;
};

// One touching pair, lower id first.
struct PairState {
    uint64_t key = 0;
    uint32_t stamp = 0;
    bool trigger = false;
    Handle<Collider> a, b;
    int enterEvent = -1;  // event index created this step, for extra contact points
    // A side is held out of Bullet's world (the active region): the pair carries on untouched.
    bool held = false;
    // Back from being held: kept while Bullet has no reason to look at it (neither side awake).
    bool resumed = false;
};

struct ContactEvent {
    enum Kind : uint8_t { TriggerExit, TriggerEnter, CollisionExit, CollisionEnter };
    Kind kind;
    uint64_t key;
    Handle<Collider> a, b;  // a has the lower id
    uint32_t contactBegin = 0, contactCount = 0;  // normals point from b towards a
    glm::vec3 relativeVelocity{0.0f};  // a's minus b's
};

// Key -> index into the touching list; open addressing, sized above the peak.
class PairIndex {
public:
    void reserve(size_t pairs);
    int find(uint64_t key) const;
    void insert(uint64_t key, int index);
    void erase(uint64_t key);
    void update(uint64_t key, int index);
    void clear();

private:
    size_t slotOf(uint64_t key) const;
    std::vector<uint64_t> keys_;
    std::vector<int> values_;
    size_t count_ = 0;
    size_t mask_ = 0;
};

// What is simulated when a focus is set: colliders and bodies near it; see region.cpp.
struct Region {
    bool on = false;
    Handle<GameObject> focus;
    glm::vec3 half{0.0f};
    float slack = 1.0f;  // how far the focus moves before the region is looked at again
    float cell = 16.0f;
    bool placed = false;  // the boxes below are set and every static is gridded
    bool due = false;     // look again at the next sync (set, or the focus changed)
    int sinceLook = 0;
    btVector3 centre{0, 0, 0};
    btVector3 enterLo{0, 0, 0}, enterHi{0, 0, 0}, leaveLo{0, 0, 0}, leaveHi{0, 0, 0};
    std::unordered_map<uint64_t, std::vector<ColliderRec*>> grid;  // statics that never moved, by cell
    std::vector<ColliderRec*> active;        // gridded statics in Bullet's world
    std::vector<ColliderRec*> movedStatics;  // statics that game code moves (few), in or out
    std::vector<BodyRec*> parked;            // bodies held out
    int parkedStatics = 0;
    uint32_t visit = 0;
    bool pairsDirty = false;  // held flags of the touching pairs to look at again
};

class Impl {
public:
    explicit Impl(const PhysicsWorld::Settings& s);
    ~Impl();

    // --- components ---
    void colliderEnabled(Collider& c);
    void colliderDisabled(Collider& c);
    void colliderDestroyed(Collider& c);
    void colliderShapeChanged(Collider& c);
    void bodyEnabled(RigidBody& b);
    void bodyDisabled(RigidBody& b);
    void bodyDestroyed(RigidBody& b);
    void bodyChanged(RigidBody& b);
    void forceEnabled(ConstantForce& f);
    void jointEnabled(CharacterJoint& j);
    // The Bullet body is to be rebuilt; its velocities are kept on the component meanwhile.
    void markBodyDirty(BodyRec& b);

    // --- the step ---
    void scan(World& world);
    // For a query, the broadphase bounds of what moved wait for the next step (the query tests
    // those objects itself); for the step, those of awake objects are left to the step's own
    // pass over awake objects (every moved object is woken), so each is refitted once; otherwise
    // every bound is brought up to date, in the order things moved.
    enum class SyncFor : uint8_t { Query, Step, Full };
    void sync(SyncFor why = SyncFor::Full);
    // What the query being synced for can meet: moves of nothing it can meet wait for the next
    // sync, still queued (the character's own limbs and capsule, to a ground ray).
    struct QueryReach {
        LayerMask mask = LayerMask::all();
        bool triggers = true;
        // A ray of finite length: from, unit direction, length.
        bool segment = false;
        btVector3 from{0, 0, 0}, dir{0, 0, 0};
        btScalar length = 0;
    } queryReach;
    // Bodies a ray can meet that moved since they were last posed in Bullet, at their pose now:
    // the ray tests them there and leaves the move queued for the step, which poses each once.
    // One whose bounding sphere the ray passes by is only kept out of the broadphase walk (which
    // would test it where Bullet still has it), not posed.
    struct QueryPose {
        BodyRec* body;
        btTransform pose;
        bool wasStale;  // its bounds were already left out of the broadphase walk
        bool inReach;   // posed and tested; otherwise out of the ray's reach where it is now
    };
    bool rayMayReach(const BodyRec& b, const Transform& t) const;
    std::vector<QueryPose> queryPoses;
    void syncBody(BodyRec& b);
    void syncCollider(ColliderRec& r);
    // The records on each watched transform: sync visits only the transforms that moved.
    void watchRec(Transform* t, BodyRec* b, ColliderRec* r);
    void unwatchRec(Transform* t, BodyRec* b, ColliderRec* r);
    void step(float dt);
    void writeBack();
    // Bounds of moved objects, by why the sync runs (see SyncFor).
    void refreshAabb(btCollisionObject* o);
    void flushStaleAabbs();
    void dropStaleAabb(btCollisionObject* o);  // the object leaves the world
    void collectContacts(float dt);
    void dispatch();

    // --- the active region (region.cpp) ---
    void setRegion(GameObject* focus, const glm::vec3& half);
    void updateRegion();
    void releaseRegion();  // everything back in
    // A static or trigger of its own was just built: true if it stays out of Bullet's world.
    bool regionBuilt(ColliderRec& r);
    void regionUnbuilt(ColliderRec& r);  // ... is being taken apart
    void regionStaticMoved(ColliderRec& r);  // game code moved a static
    void movedWhileParked(BodyRec& b);
    void movedWhileParked(ColliderRec& r);
    void unparkBody(BodyRec& b);
    void dropParked(BodyRec& b);  // a body leaving the simulation while held out
    void refreshHeldPairs();
    bool simulates(const Collider& c) const;
    static bool heldOut(const ColliderRec& r) { return r.body ? r.body->parked : r.parked; }
    static bool inBullet(const btCollisionObject* o) { return o && o->getBroadphaseHandle() != nullptr; }

    bool raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, LayerMask mask, RaycastHit& hit,
                 QueryTriggers triggers);
    ColliderRec* colliderOf(const btCollisionObject* obj, int childIndex) const;

    World* world = nullptr;
    bool scanned = false;
    Region region;
    std::array<uint32_t, 32> collideMask{};  // bit j of [i]: layers i and j collide
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> filter;

    struct Watched {
        BodyRec* body = nullptr;
        std::vector<ColliderRec*> colliders;
    };
    bool queryMayMeet(const Watched& w) const;
    bool mayPoseForQuery(const Watched& w);
    void endQueryPoses();
    TransformWatch moves;
    std::vector<Transform*> movedNow;  // the moves being synced (kept for its storage)
    std::vector<Watched*> movedRecs;
    SyncFor syncFor = SyncFor::Full;
    bool leaving = false;  // in a collider's or body's destruction: its transforms may be gone
    std::vector<btCollisionObject*> staleAabbs;  // moved for a query since the last step
    std::unordered_map<const Transform*, Watched> watched;
    // Entries of transforms no longer watched, reused for the next: colliders switching on and
    // off during play (pickups, a magnet's pull volume) allocate nothing.
    std::vector<std::unordered_map<const Transform*, Watched>::node_type> spareWatches;
    static constexpr size_t kSpareRecords = 256;  // at most, of each kind
    std::vector<ColliderRec*> colliders;  // in the simulation
    // Records of colliders that left, reused by the next to join: a pickup's volume switching on
    // during play makes no record (Bullet still builds its shape).
    std::vector<std::unique_ptr<ColliderRec>> spareColliders;
    std::vector<BodyRec*> bodies;         // in the simulation, parents before children
    std::vector<ForceRec> forces;
    std::vector<JointRec> joints;
    bool bodyOrderDirty = false;
    std::vector<Handle<GameObject>> rebindRoots;  // bodies that joined since the last sync
    bool structureDirty = false;
    uint32_t nextColliderId = 1;
    std::vector<std::unique_ptr<btCollisionShape>> retired;  // freed once no body points at them

    // contacts
    std::vector<PairState> touching;
    PairIndex pairIndex;
    uint32_t stamp = 0;
    std::vector<ContactEvent> pending, snapshot;
    std::vector<ContactPoint> pendingContacts, snapshotContacts;
    bool dispatching = false;
    Collision scratch;
    std::vector<Component*> receivers;

private:
    void buildCollider(ColliderRec& r);
    void unbuildCollider(ColliderRec& r);
    void buildBody(BodyRec& b);
    void unbuildBody(BodyRec& b);
    void dropJoint(JointRec& j);
    void updateJoints();
    void rebuildShape(ColliderRec& r);
    BodyRec* ownerOf(ColliderRec& r);
    void recordChain(ColliderRec& r);
    bool chainChanged(const ColliderRec& r) const;
    void processStructure();
    void rebindUnder(GameObject& o);
    void addObject(btCollisionObject* o, int layer);
    void addBody(BodyRec& b);
    void parkBody(BodyRec& b);
    void parkStatic(ColliderRec& r);
    void unparkStatic(ColliderRec& r);
    void admitStatic(ColliderRec& r);
    bool gridStatic(ColliderRec& r);
    void ungridStatic(ColliderRec& r);
    void dropActive(ColliderRec& r);
    bool canPark(const BodyRec& b) const;
    void staticBounds(ColliderRec& r) const;
    bool touchesSimulated(const ColliderRec* r, const BodyRec* b) const;
    void boundsOf(BodyRec& b, btVector3& lo, btVector3& hi) const;
    bool entersRegion(const btVector3& lo, const btVector3& hi) const;
    bool leavesRegion(const btVector3& lo, const btVector3& hi) const;
    void removePairsOf(ColliderRec& r);
    btTransform colliderWorldPose(const ColliderRec& r) const;
    btTransform childPose(const ColliderRec& r) const;
    void deliver(const ContactEvent& ev, const std::vector<ContactPoint>& pool);
    void deliverSide(Collider& self, Collider& other, const ContactEvent& ev, const std::vector<ContactPoint>& pool,
                     bool flip);
};

inline btVector3 toBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 toGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

inline bool& aabbStaleOf(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyObject) return static_cast<BodyRec*>(o->getUserPointer())->aabbStale;
    return static_cast<ColliderRec*>(o->getUserPointer())->aabbStale;
}

// Poses shared by building bodies and keeping them in step.
inline int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

inline btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

inline btTransform bodyPoseOf(const BodyRec& b, const Transform& t) {
    btTransform p = poseOf(t);
    p.setOrigin(p.getOrigin() + p.getBasis() * b.comOffset);
    return p;
}

inline btVector3 objectOriginOf(const BodyRec& b) {
    const btTransform& w = b.body->getWorldTransform();
    if (b.comOffset.isZero()) return w.getOrigin();
    return w.getOrigin() - w.getBasis() * b.comOffset;
}

inline bool nearlySame(const btTransform& a, const btTransform& b) {
    const float e = 1e-6f;
    if ((a.getOrigin() - b.getOrigin()).length2() > e * e) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1.0f) < 1e-7f;
}

}  // namespace sr::physics_detail
