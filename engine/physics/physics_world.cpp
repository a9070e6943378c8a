// The façade's Bullet side: building Bullet objects for components, keeping them in step with
// transforms, stepping, and rays. Contacts live in contacts.cpp.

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

constexpr float kFriction = 0.5f;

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

int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

btTransform bodyPoseOf(const BodyRec& b, const Transform& t) {
    btTransform p = poseOf(t);
    p.setOrigin(p.getOrigin() + p.getBasis() * b.comOffset);
    return p;
}

btVector3 objectOriginOf(const BodyRec& b) {
    const btTransform& w = b.body->getWorldTransform();
    if (b.comOffset.isZero()) return w.getOrigin();
    return w.getOrigin() - w.getBasis() * b.comOffset;
}

bool nearlySame(const btTransform& a, const btTransform& b) {
    const float e = 1e-6f;
    if ((a.getOrigin() - b.getOrigin()).length2() > e * e) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1.0f) < 1e-7f;
}

}  // namespace

void PairIndex::reserve(size_t pairs) {
    size_t cap = 64;
    while (cap < pairs * 2) cap <<= 1;
    if (cap <= keys_.size()) return;
    std::vector<uint64_t> oldKeys = std::move(keys_);
    std::vector<int> oldValues = std::move(values_);
    keys_.assign(cap, 0);
    values_.assign(cap, -1);
    mask_ = cap - 1;
    count_ = 0;
    for (size_t i = 0; i < oldKeys.size(); ++i)
        if (oldKeys[i]) insert(oldKeys[i], oldValues[i]);
}

size_t PairIndex::slotOf(uint64_t key) const {
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    return size_t(h >> 20) & mask_;
}

int PairIndex::find(uint64_t key) const {
    if (keys_.empty()) return -1;
    for (size_t i = slotOf(key);; i = (i + 1) & mask_) {
        if (keys_[i] == key) return values_[i];
        if (keys_[i] == 0) return -1;
    }
}

void PairIndex::insert(uint64_t key, int index) {
    if ((count_ + 1) * 2 > keys_.size()) reserve(count_ + 1);
    size_t i = slotOf(key);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
    if (keys_[i] == 0) ++count_;
    keys_[i] = key;
    values_[i] = index;
}

void PairIndex::update(uint64_t key, int index) {
    for (size_t i = slotOf(key);; i = (i + 1) & mask_) {
        if (keys_[i] == key) {
            values_[i] = index;
            return;
        }
        if (keys_[i] == 0) return;
    }
}

void PairIndex::erase(uint64_t key) {
    if (keys_.empty()) return;
    size_t i = slotOf(key);
    while (keys_[i] != key) {
        if (keys_[i] == 0) return;
        i = (i + 1) & mask_;
    }
    // Backward-shift deletion keeps probe chains whole without tombstones.
    size_t j = i;
    for (;;) {
        j = (j + 1) & mask_;
        if (keys_[j] == 0) break;
        size_t home = slotOf(keys_[j]);
        bool between = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (between) continue;
        keys_[i] = keys_[j];
        values_[i] = values_[j];
        i = j;
    }
    keys_[i] = 0;
    values_[i] = -1;
    --count_;
}

void PairIndex::clear() {
    std::fill(keys_.begin(), keys_.end(), 0);
    count_ = 0;
}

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
    bodies.reserve(512);
}

Impl::~Impl() {
    for (JointRec& j : joints) dropJoint(j);
    // Components may outlive the physics world (the World goes later): cut them loose first.
    for (ColliderRec* r : colliders) {
        if (r->object) dynamics->removeCollisionObject(r->object.get());
        r->comp->rec_ = nullptr;
    }
    for (BodyRec* b : bodies) {
        if (b->body) dynamics->removeRigidBody(b->body.get());
        b->comp->rec_ = nullptr;
    }
    for (ColliderRec* r : colliders) delete r;
    for (BodyRec* b : bodies) delete b;
    colliders.clear();
    bodies.clear();
}

void Impl::addObject(btCollisionObject* o, int layer) {
    dynamics->addCollisionObject(o, int(1u << layer), int(collideMask[size_t(layer)]));
}

// --- components joining and leaving ---

void Impl::colliderEnabled(Collider& c) {
    world = &c.world();
    if (c.rec_) return;
    auto* r = new ColliderRec;
    r->impl = this;
    r->comp = &c;
    r->obj = &c.gameObject();
    r->tr = &c.transform();
    r->handle = Handle<Collider>(&c);
    r->id = nextColliderId++;
    r->inSim = true;
    r->pending = true;
    r->listIndex = colliders.size();
    colliders.push_back(r);
    c.rec_ = r;
    structureDirty = true;
}

void Impl::colliderDisabled(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    removePairsOf(*r);
    BodyRec* owner = r->body;
    unbuildCollider(*r);
    // Out of the simulation now, not at the next step: a ray in the same callback misses it.
    if (owner && owner->inSim && owner->dirty) buildBody(*owner);
    colliders.back()->listIndex = r->listIndex;
    colliders[r->listIndex] = colliders.back();
    colliders.pop_back();
    c.rec_ = nullptr;
    delete r;
}

void Impl::colliderDestroyed(Collider& c) { colliderDisabled(c); }

void Impl::colliderShapeChanged(Collider& c) {
    if (!c.rec_) return;
    c.rec_->pending = true;
    structureDirty = true;
}

void Impl::markBodyDirty(BodyRec& b) {
    if (!b.dirty && b.body && b.motion == Motion::Simulated) {
        b.comp->velocity_ = toGlm(b.body->getLinearVelocity());
        b.comp->angularVelocity_ = toGlm(b.body->getAngularVelocity());
    }
    b.dirty = true;
}

void Impl::bodyEnabled(RigidBody& rb) {
    world = &rb.world();
    if (rb.rec_) return;
    auto* b = new BodyRec;
    b->impl = this;
    b->comp = &rb;
    b->obj = &rb.gameObject();
    b->tr = &rb.transform();
    b->handle = Handle<RigidBody>(&rb);
    b->inSim = true;
    b->dirty = true;
    b->listIndex = bodies.size();
    bodies.push_back(b);
    rb.rec_ = b;
    rebindAll = true;
    structureDirty = true;
    bodyOrderDirty = true;
}

void Impl::bodyDisabled(RigidBody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    unbuildBody(*b);
    for (ColliderRec* r : colliders)
        if (r->body == b) {
            // Its colliders become static or join a body further up, at the next sync; they keep
            // their ids, so touching pairs carry on.
            if (r->object) {
                dynamics->removeCollisionObject(r->object.get());
                r->object.reset();
            }
            r->body = nullptr;
            r->childIndex = -1;
            r->shape.reset();
            r->pending = true;
        }
    b->inSim = false;
    bodies.back()->listIndex = b->listIndex;
    bodies[b->listIndex] = bodies.back();
    bodies.pop_back();
    rb.rec_ = nullptr;
    delete b;
    rebindAll = true;
    structureDirty = true;
    bodyOrderDirty = true;
}

void Impl::bodyDestroyed(RigidBody& rb) { bodyDisabled(rb); }

void Impl::bodyChanged(RigidBody& rb) {
    if (!rb.rec_) return;
    markBodyDirty(*rb.rec_);
    structureDirty = true;
}

void Impl::forceEnabled(ConstantForce& f) {
    world = &f.world();
    for (auto& e : forces)
        if (e.force.get() == &f) return;
    forces.push_back({Handle<ConstantForce>(&f), {}});
}

void Impl::jointEnabled(CharacterJoint& j) {
    world = &j.world();
    for (auto& e : joints)
        if (e.joint.get() == &j) return;
    joints.push_back({Handle<CharacterJoint>(&j), nullptr, nullptr, nullptr});
}

void Impl::dropJoint(JointRec& j) {
    if (j.constraint) dynamics->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
    if (CharacterJoint* c = j.joint.get()) JointAccess::setActive(*c, false);
}

void Impl::updateJoints() {
    for (JointRec& j : joints) {
        CharacterJoint* c = j.joint.get();
        BodyRec* ra = nullptr;
        BodyRec* rb = nullptr;
        if (c && c->isActiveAndEnabled()) {
            RigidBody* self = c->gameObject().getComponent<RigidBody>();
            RigidBody* other = c->connectedBody.get();
            ra = self && self->isActiveAndEnabled() ? self->rec_ : nullptr;
            rb = other && other != self && other->isActiveAndEnabled() ? other->rec_ : nullptr;
        }
        const bool wanted = ra && rb && ra->body && rb->body &&
                            ra->motion == Motion::Simulated && rb->motion == Motion::Simulated;
        if (!wanted) {
            if (j.constraint) dropJoint(j);
            continue;
        }
        if (j.constraint && j.a == ra->body.get() && j.b == rb->body.get()) continue;
        if (j.constraint) dropJoint(j);
        // The pivot is where the anchor is now, in each body's own frame.
        const btVector3 pivot = toBt(c->transform().transformPoint(c->anchor));
        const btVector3 inA = ra->body->getCenterOfMassTransform().inverse() * pivot;
        const btVector3 inB = rb->body->getCenterOfMassTransform().inverse() * pivot;
        j.constraint = std::make_unique<btPoint2PointConstraint>(*ra->body, *rb->body, inA, inB);
        dynamics->addConstraint(j.constraint.get(), true);
        j.a = ra->body.get();
        j.b = rb->body.get();
        JointAccess::setActive(*c, true);
    }
    std::erase_if(joints, [](const JointRec& j) { return !j.joint && !j.constraint; });
}

void Impl::scan(World& w) {
    world = &w;
    scanned = true;
    // Components that woke before this physics world was added to the World.
    for (auto& o : w.allObjects()) {
        if (o->destroyRequested() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components()) {
            if (!c->awoken() || !c->isActiveAndEnabled() || c->destroyRequested()) continue;
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && !rb->rec_) bodyEnabled(*rb);
            if (auto* f = dynamic_cast<ConstantForce*>(c.get())) forceEnabled(*f);
        }
    }
    for (auto& o : w.allObjects()) {
        if (o->destroyRequested() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components()) {
            if (!c->awoken() || !c->isActiveAndEnabled() || c->destroyRequested()) continue;
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->rec_) colliderEnabled(*col);
        }
    }
}

// --- building Bullet objects ---

BodyRec* Impl::ownerOf(ColliderRec& r) {
    for (Transform* t = &r.comp->transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().getComponent<RigidBody>(); rb && rb->rec_ && rb->rec_->inSim) return rb->rec_;
    return nullptr;
}

void Impl::recordChain(ColliderRec& r) {
    r.chainLen = 0;
    r.chainOverflow = false;
    Transform* own = &r.comp->transform();
    Transform* stop = r.body ? &r.body->comp->transform() : nullptr;
    if (stop == own) return;
    for (Transform* t = own->parent(); t; t = t->parent()) {
        if (r.chainLen == kChainMax) {
            r.chainOverflow = true;
            return;
        }
        r.chain[size_t(r.chainLen++)] = t;
        if (t == stop) return;
    }
}

bool Impl::chainChanged(const ColliderRec& r) const {
    Transform* own = &r.comp->transform();
    Transform* stop = r.body ? &r.body->comp->transform() : nullptr;
    if (stop == own) return false;
    if (r.chainOverflow) return const_cast<Impl*>(this)->ownerOf(const_cast<ColliderRec&>(r)) != r.body;
    Transform* t = own->parent();
    for (int i = 0; i < r.chainLen; ++i) {
        if (t != r.chain[size_t(i)]) return true;
        t = t->parent();
    }
    return !r.body && t != nullptr;
}

void Impl::rebuildShape(ColliderRec& r) {
    const glm::vec3 s = glm::abs(r.comp->transform().lossyScale());
    r.bakedScale = s;
    std::unique_ptr<btCollisionShape> shape;
    if (auto* box = dynamic_cast<BoxCollider*>(r.comp)) {
        glm::vec3 half = glm::max(glm::abs(box->size() * s) * 0.5f, glm::vec3(1e-4f));
        auto b = std::make_unique<btBoxShape>(toBt(half));
        // The default 4 cm margin would swallow small boxes; it lies inside the extents anyway.
        b->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
        shape = std::move(b);
    } else if (auto* sph = dynamic_cast<SphereCollider*>(r.comp)) {
        shape = std::make_unique<btSphereShape>(std::max(1e-4f, sph->radius() * std::max({s.x, s.y, s.z})));
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(r.comp)) {
        int axis = int(cap->direction());
        float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float radius = std::max(1e-4f, cap->radius() * across);
        float cyl = std::max(0.0f, cap->height() * s[axis] - 2.0f * radius);
        if (axis == 0)
            shape = std::make_unique<btCapsuleShapeX>(radius, cyl);
        else if (axis == 1)
            shape = std::make_unique<btCapsuleShape>(radius, cyl);
        else
            shape = std::make_unique<btCapsuleShapeZ>(radius, cyl);
    } else {
        shape = std::make_unique<btEmptyShape>();
    }
    shape->setUserPointer(&r);
    r.shape = std::move(shape);
}

btTransform Impl::colliderWorldPose(const ColliderRec& r) const {
    const Transform& t = r.comp->transform();
    return btTransform(toBt(t.rotation()), toBt(t.transformPoint(r.comp->center())));
}

btTransform Impl::childPose(const ColliderRec& r) const {
    const Transform& bt = r.body->comp->transform();
    const Transform& t = r.comp->transform();
    glm::quat inv = glm::inverse(bt.rotation());
    glm::vec3 p = inv * (t.transformPoint(r.comp->center()) - bt.position());
    return btTransform(toBt(glm::normalize(inv * t.rotation())), toBt(p));
}

void Impl::buildCollider(ColliderRec& r) {
    Transform& t = r.comp->transform();
    r.layer = r.comp->gameObject().layer();
    r.trigger = r.comp->isTrigger();
    r.body = ownerOf(r);
    r.childIndex = -1;
    recordChain(r);
    rebuildShape(r);
    if (r.body && r.comp->gameObject().layer() != r.body->comp->gameObject().layer() && !r.trigger)
        Log::debug("physics: collider on '" + r.comp->gameObject().name() + "' collides on the layer of its body '" +
                   r.body->comp->gameObject().name() + "'");
    if (r.trigger || !r.body) {
        r.object = std::make_unique<btCollisionObject>();
        btCollisionObject* o = r.object.get();
        o->setCollisionShape(r.shape.get());
        o->setUserPointer(&r);
        o->setUserIndex(kColliderObject);
        o->setFriction(kFriction);
        int flags = o->getCollisionFlags();
        if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (r.body) {
            // Follows its body: always awake so that it notices sleeping bodies too.
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            o->setActivationState(DISABLE_DEACTIVATION);
        } else {
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            o->setActivationState(r.movedStatic ? ACTIVE_TAG : ISLAND_SLEEPING);
        }
        o->setCollisionFlags(flags);
        o->setWorldTransform(colliderWorldPose(r));
        addObject(o, r.layer);
    } else {
        r.childIndex = int(r.body->solids.size());
        r.body->solids.push_back(&r);
        markBodyDirty(*r.body);
    }
    r.syncedVersion = t.version();
    r.pending = false;
}

void Impl::unbuildCollider(ColliderRec& r) {
    if (r.object) {
        dynamics->removeCollisionObject(r.object.get());
        r.object.reset();
    } else if (r.body) {
        auto& s = r.body->solids;
        s.erase(std::remove(s.begin(), s.end(), &r), s.end());
        for (size_t i = 0; i < s.size(); ++i) s[i]->childIndex = int(i);
        markBodyDirty(*r.body);
        structureDirty = true;
    }
    r.body = nullptr;
    r.childIndex = -1;
    // The body's shape may still point at this shape until it is rebuilt: keep it until then.
    if (r.shape) retired.push_back(std::move(r.shape));
}

void Impl::unbuildBody(BodyRec& b) {
    if (b.body) {
        // A joint must not outlive a Bullet body it points at; it is made again before the step.
        for (JointRec& j : joints)
            if (j.constraint && (j.a == b.body.get() || j.b == b.body.get())) dropJoint(j);
        dynamics->removeRigidBody(b.body.get());
        b.body.reset();
    }
    b.ownShape.reset();
}

void Impl::buildBody(BodyRec& b) {
    RigidBody& rb = *b.comp;
    Transform& t = rb.transform();
    const Motion before = b.motion;
    unbuildBody(b);
    b.motion = rb.isKinematic() ? Motion::Kinematic : Motion::Simulated;
    b.layer = rb.gameObject().layer();

    btCollisionShape* shape = nullptr;
    const bool single = b.solids.size() == 1 && &b.solids[0]->comp->gameObject() == &rb.gameObject();
    b.comOffset = btVector3(0, 0, 0);
    if (b.solids.empty()) {
        b.ownShape = std::make_unique<btEmptyShape>();
        shape = b.ownShape.get();
    } else if (single) {
        shape = b.solids[0]->shape.get();
        b.solids[0]->childIndex = 0;
        b.comOffset = toBt(b.solids[0]->comp->center() * b.solids[0]->bakedScale);
    } else {
        auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
        for (size_t i = 0; i < b.solids.size(); ++i) {
            compound->addChildShape(childPose(*b.solids[i]), b.solids[i]->shape.get());
            b.solids[i]->childIndex = int(i);
        }
        shape = compound.get();
        b.ownShape = std::move(compound);
    }

    const bool simulated = b.motion == Motion::Simulated;
    const float mass = simulated ? std::max(rb.mass(), 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (simulated) {
        if (b.solids.empty())
            inertia = btVector3(1, 1, 1) * (0.1f * mass);
        else
            shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
    ci.m_startWorldTransform = bodyPoseOf(b, t);
    ci.m_friction = kFriction;
    ci.m_linearDamping = simulated ? 1.0f - std::exp(-std::max(0.0f, rb.drag())) : 0.0f;
    ci.m_angularDamping = simulated ? 1.0f - std::exp(-std::max(0.0f, rb.angularDrag())) : 0.0f;
    b.body = std::make_unique<btRigidBody>(ci);
    btRigidBody* body = b.body.get();
    body->setUserPointer(&b);
    body->setUserIndex(kBodyObject);
    if (simulated) {
        const uint32_t c = rb.constraints();
        using namespace RigidbodyConstraints;
        body->setLinearFactor(btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1,
                                        c & FreezePositionZ ? 0 : 1));
        body->setAngularFactor(btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1,
                                         c & FreezeRotationZ ? 0 : 1));
        if (!rb.useGravity()) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setLinearVelocity(toBt(rb.velocity_));
        body->setAngularVelocity(toBt(rb.angularVelocity_));
    } else {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
    }
    if (b.solids.empty())
        dynamics->addRigidBody(body, 0, 0);
    else
        dynamics->addRigidBody(body, int(1u << b.layer), int(collideMask[size_t(b.layer)]));
    b.syncedVersion = t.version();
    b.lastOrigin = b.stepStartOrigin = objectOriginOf(b);
    b.depth = depthOf(t);
    b.dirty = false;
    bodyOrderDirty = true;
    // Triggers that follow the body pair by its kind of motion: remake them when it changed.
    if (before != b.motion)
        for (ColliderRec* r : colliders)
            if (r->body == &b && r->object) {
                r->pending = true;
                structureDirty = true;
            }
}

void Impl::processStructure() {
    for (int round = 0; round < 4 && structureDirty; ++round) {
        structureDirty = false;
        if (rebindAll) {
            rebindAll = false;
            for (ColliderRec* r : colliders)
                if (!r->pending && ownerOf(*r) != r->body) r->pending = true;
        }
        for (ColliderRec* r : colliders)
            if (r->pending) {
                if (r->shape || r->object) unbuildCollider(*r);
                buildCollider(*r);
            }
        for (BodyRec* b : bodies)
            if (b->dirty) buildBody(*b);
        retired.clear();
    }
    if (bodyOrderDirty) {
        bodyOrderDirty = false;
        std::sort(bodies.begin(), bodies.end(), [](const BodyRec* a, const BodyRec* b) {
            return a->depth != b->depth ? a->depth < b->depth : a->comp->slotIndex() < b->comp->slotIndex();
        });
        for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->listIndex = i;
    }
}

// --- keeping transforms and bodies in step ---

void Impl::sync() {
    if (!scanned && world) scan(*world);
    processStructure();
    for (BodyRec* b : bodies) {
        Transform& t = *b->tr;
        if (b->obj->layer() != b->layer) {
            markBodyDirty(*b);
            structureDirty = true;
            continue;
        }
        const uint64_t v = t.version();
        if (v == b->syncedVersion) continue;
        b->syncedVersion = v;
        const int d = depthOf(t);
        if (d != b->depth) {
            b->depth = d;
            bodyOrderDirty = true;
        }
        btRigidBody* body = b->body.get();
        const btTransform pose = bodyPoseOf(*b, t);
        if (b->motion == Motion::Kinematic) {
            // Bullet derives the kinematic velocity from the move (saveKinematicState).
            body->setWorldTransform(pose);
        } else {
            if (nearlySame(pose, body->getWorldTransform())) continue;
            // Moved by game code or by what carries it: a teleport that keeps the velocity.
            body->setCenterOfMassTransform(pose);
            body->activate(true);
        }
        dynamics->updateSingleAabb(body);
    }
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColliderRec* r = colliders[i];
        if (r->pending) continue;
        Transform& t = *r->tr;
        if (r->obj->layer() != r->layer) {
            r->pending = true;
            structureDirty = true;
            continue;
        }
        const uint64_t v = t.version();
        if (v == r->syncedVersion) continue;
        r->syncedVersion = v;
        if (chainChanged(*r) || glm::abs(t.lossyScale()) != r->bakedScale) {
            r->pending = true;
            structureDirty = true;
            continue;
        }
        if (r->object) {
            r->object->setWorldTransform(colliderWorldPose(*r));
            if (!r->body && !r->movedStatic) {
                // A static collider that game code moves: keep it awake so it meets sleeping bodies.
                r->movedStatic = true;
                r->object->setActivationState(ACTIVE_TAG);
            }
            dynamics->updateSingleAabb(r->object.get());
        } else if (r->body && r->body->ownShape && r->childIndex >= 0 &&
                   &r->comp->gameObject() != &r->body->comp->gameObject()) {
            auto* compound = static_cast<btCompoundShape*>(r->body->ownShape.get());
            if (compound->getShapeType() != COMPOUND_SHAPE_PROXYTYPE || r->childIndex >= compound->getNumChildShapes())
                continue;
            btTransform rel = childPose(*r);
            if (!nearlySame(rel, compound->getChildTransform(r->childIndex))) {
                compound->updateChildTransform(r->childIndex, rel, true);
                r->body->body->activate(true);
                dynamics->updateSingleAabb(r->body->body.get());
            }
        }
    }
    if (structureDirty) processStructure();
}

void Impl::step(float dt) {
    // Constant forces: resolved each step (there are few) so that they follow body changes.
    std::erase_if(forces, [](const ForceRec& f) { return !f.force; });
    for (auto& f : forces) {
        ConstantForce* cf = f.force.get();
        if (!cf->isActiveAndEnabled()) continue;
        RigidBody* rb = cf->gameObject().getComponent<RigidBody>();
        if (!rb || !rb->rec_ || !rb->rec_->body || rb->rec_->motion != Motion::Simulated) continue;
        btRigidBody* body = rb->rec_->body.get();
        btVector3 force = toBt(cf->force) + body->getWorldTransform().getBasis() * toBt(cf->relativeForce);
        if (force.length2() > 0) {
            body->applyCentralForce(force);
            body->activate(true);
        }
    }
    updateJoints();
    const float inv = dt > 0 ? 1.0f / dt : 0.0f;
    for (BodyRec* b : bodies) {
        b->awakeInStep = b->motion != Motion::Simulated || b->body->isActive();
        if (!b->awakeInStep) {
            b->stepVelocity = glm::vec3(0.0f);  // asleep, and not moved (a move wakes it)
            continue;
        }
        const btVector3 o = objectOriginOf(*b);
        glm::vec3 v = toGlm((o - b->lastOrigin) * inv);
        if (b->motion == Motion::Simulated) v += toGlm(b->body->getLinearVelocity());
        b->stepVelocity = v;
        b->stepStartOrigin = o;
    }
    dynamics->stepSimulation(dt, 0, dt);
}

void Impl::writeBack() {
    if (bodyOrderDirty) processStructure();
    // Parents before children: writing a parent moves its children's transforms.
    for (BodyRec* b : bodies) {
        btRigidBody* body = b->body.get();
        // Asleep all step: nothing moved. A body that fell asleep in this step still writes back.
        if (!b->awakeInStep && !body->isActive()) continue;
        const btVector3 origin = objectOriginOf(*b);
        if (b->motion == Motion::Simulated) {
            Transform& t = *b->tr;
            const glm::quat q = toGlm(body->getWorldTransform().getRotation());
            const glm::quat tq = t.rotation();
            if (std::abs(std::abs(glm::dot(q, tq)) - 1.0f) > 1e-7f) t.setRotation(q);
            if (origin != b->stepStartOrigin) {
                // Apply the step's move as a delta in the parent's frame, so that axes the body
                // did not move along keep their local values exactly (no round trip drift).
                const glm::vec3 delta = toGlm(origin - b->stepStartOrigin);
                if (Transform* p = t.parent())
                    t.setLocalPosition(t.localPosition() + glm::vec3(p->worldToLocal() * glm::vec4(delta, 0.0f)));
                else
                    t.setPosition(toGlm(origin));
            }
            b->syncedVersion = t.version();
        }
        b->lastOrigin = origin;
    }
}

// --- rays ---

namespace {
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const Impl& impl, LayerMask mask, bool triggers)
        : ClosestRayResultCallback(from, to), impl(impl), mask(mask), triggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == kColliderObject) {
            auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
            return mask.contains(r->layer) && (triggers || !r->trigger);
        }
        return o->getUserIndex() == kBodyObject && proxy->m_collisionFilterMask != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& rr, bool normalInWorldSpace) override {
        int child = rr.m_localShapeInfo ? rr.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* r = impl.colliderOf(rr.m_collisionObject, child);
        if (!r || !mask.contains(r->layer) || (!triggers && r->trigger)) return m_closestHitFraction;
        hitRec = r;
        return ClosestRayResultCallback::addSingleResult(rr, normalInWorldSpace);
    }
    const Impl& impl;
    LayerMask mask;
    bool triggers;
    ColliderRec* hitRec = nullptr;
};
}  // namespace

ColliderRec* Impl::colliderOf(const btCollisionObject* o, int child) const {
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->solids.empty()) return nullptr;
    if (b->solids.size() == 1) return b->solids[0];
    if (child < 0 || size_t(child) >= b->solids.size()) return nullptr;
    return b->solids[size_t(child)];
}

bool Impl::raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, LayerMask mask, RaycastHit& hit,
                   QueryTriggers triggers) {
    sync();
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !(maxDistance > 0.0f) || std::isnan(maxDistance)) return false;
    dir /= len;
    float length = maxDistance;
    if (!std::isfinite(maxDistance)) {
        // Unlimited: clip to the bounds of everything in the world, so the ray stays short
        // enough for its hit fraction to be precise.
        btVector3 lo, hi;
        broadphase->getBroadphaseAabb(lo, hi);
        float tNear = 0.0f, tFar = 1e30f;
        for (int a = 0; a < 3; ++a) {
            const float o = origin[a], d = dir[a];
            const float l = lo[a] - 1.0f, h = hi[a] + 1.0f;
            if (std::abs(d) < 1e-12f) {
                if (o < l || o > h) return false;
                continue;
            }
            float t0 = (l - o) / d, t1 = (h - o) / d;
            if (t0 > t1) std::swap(t0, t1);
            tNear = std::max(tNear, t0);
            tFar = std::min(tFar, t1);
        }
        if (tFar < tNear) return false;
        length = tFar;
    }
    const btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    RayCallback cb(from, to, *this, mask, triggers == QueryTriggers::Collide);
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    dynamics->rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hitRec) return false;
    hit.collider = cb.hitRec->comp;
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * length;
    return true;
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
    // Bodies take gravity when added: hand the new one to those already there.
    for (BodyRec* b : impl_->bodies)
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
    s.bodies = int(impl_->bodies.size());
    s.colliders = int(impl_->colliders.size());
    s.touching = int(impl_->touching.size());
    return s;
}

void PhysicsWorld::fixedStep(World& world, float dt) {
    Impl& m = *impl_;
    m.world = &world;
    if (!m.scanned) m.scan(world);
    m.sync();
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
