// Bodies: components joining and leaving the simulation, and the Bullet objects built for them
// (shapes, compound children, bodies, joints).

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include "engine/core/log.h"
#include "engine/physics/physics_impl.h"

namespace sr::physics_detail {

// --- components joining and leaving ---

void Impl::colliderEnabled(Collider& c) {
    world = &c.world();
    // A collider that already has a record is in the simulation; a second call changes nothing.
    if (c.rec_) return;
    ColliderRec* r;
    if (!spareColliders.empty()) {
        // `colliders` holds raw pointers, so ownership leaves the spare list here.
        // colliderDisabled() later deletes the record or gives it back.
        r = spareColliders.back().release();
        spareColliders.pop_back();
    } else {
        r = new ColliderRec;
    }
    r->impl = this;
    r->comp = &c;
    r->obj = &c.gameObject();
    r->tr = &c.transform();
    r->handle = Handle<Collider>(&c);
    // Each time a collider is enabled it gets a new id, even when its record is reused.
    r->id = nextColliderId++;
    r->inSim = true;
    // No Bullet object is made yet: processStructure() builds whatever is pending, once the owner
    // can be looked up.
    r->pending = true;
    r->listIndex = colliders.size();
    colliders.push_back(r);
    c.rec_ = r;
    watchRec(r->tr, nullptr, r);
    structureDirty = true;
}

void Impl::colliderDisabled(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    removePairsOf(*r);
    // Read before unbuildCollider(), which clears r->body.
    BodyRec* owner = r->body;
    unbuildCollider(*r);
    // Out of the simulation now, not at the next step: a ray in the same callback misses it.
    if (owner && owner->inSim && owner->dirty && !owner->parked && !leaving) buildBody(*owner);
    // Removal by moving the last record into the gap: taking out index 1 of 5 puts record 4 at
    // index 1. Its listIndex must change with it, or its own removal would hit the wrong slot. If
    // r is itself the last, both assignments change nothing.
    colliders.back()->listIndex = r->listIndex;
    colliders[r->listIndex] = colliders.back();
    colliders.pop_back();
    c.rec_ = nullptr;
    unwatchRec(r->tr, nullptr, r);
    if (spareColliders.size() >= kSpareRecords) {
        delete r;  // a scene unloading keeps no more than a few
        return;
    }
    *r = ColliderRec{};  // what it held is gone: the shape is retired, the object removed
    spareColliders.emplace_back(r);
}

void Impl::colliderDestroyed(Collider& c) {
    // While `leaving` is set, colliderDisabled() does not rebuild the owning body at once. The
    // body stays dirty and is rebuilt by processStructure(), if it still exists by then.
    leaving = true;
    colliderDisabled(c);
    leaving = false;
}

void Impl::colliderShapeChanged(Collider& c) {
    // A collider outside the simulation needs no mark, since its shape is built from the current
    // values when it joins.
    if (!c.rec_) return;
    c.rec_->pending = true;
    structureDirty = true;
}

void Impl::markBodyDirty(BodyRec& b) {
    // Held out: it comes back to be rebuilt at the next sync (processStructure), not now, while
    // its hierarchy may be going.
    if (!b.dirty && b.body && b.motion == Motion::Simulated) {
        // buildBody() starts the new Bullet body from these two members, so without the copy a
        // rebuild would put the body back to an old velocity. Only the first mark copies; while
        // the body is already dirty the members are left alone.
        b.comp->velocity_ = toGlm(b.body->getLinearVelocity());
        b.comp->angularVelocity_ = toGlm(b.body->getAngularVelocity());
    }
    b.dirty = true;
}

void Impl::bodyEnabled(RigidBody& rb) {
    world = &rb.world();
    if (rb.rec_) return;
    // Owned through rb.rec_ and the list, and deleted in bodyDisabled().
    auto* b = new BodyRec;
    b->impl = this;
    b->comp = &rb;
    b->obj = &rb.gameObject();
    b->tr = &rb.transform();
    b->handle = Handle<RigidBody>(&rb);
    b->inSim = true;
    b->dirty = true;
    b->followers.reserve(4);  // a pickup's volume switching on later allocates nothing
    b->listIndex = bodies.size();
    bodies.push_back(b);
    rb.rec_ = b;
    watchRec(b->tr, b, nullptr);
    // Colliders under it may be another body's or static now: they join it at the next sync.
    rebindRoots.emplace_back(&rb.gameObject());
    structureDirty = true;
    bodyOrderDirty = true;
}

void Impl::bodyDisabled(RigidBody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    // Remembered now because a held-out body is not in `bodies`; the removal from that list
    // further down must be skipped for it.
    const bool held = b->parked;
    if (held) dropParked(*b);  // its Bullet objects are out of the world already
    // Comes before the loop: the Bullet body may use the colliders' shapes, and the loop frees
    // those at once instead of putting them in `retired`.
    unbuildBody(*b);
    for (auto* own : {&b->solids, &b->followers})
        for (ColliderRec* r : *own) {
            // Its colliders become static or join a body further up, at the next sync; they keep
            // their ids, so touching pairs carry on.
            if (r->object) {
                dropStaleAabb(r->object.get());
                if (inBullet(r->object.get())) dynamics->removeCollisionObject(r->object.get());
                // The object goes before the shape it points at.
                r->object.reset();
            }
            r->body = nullptr;
            r->childIndex = -1;
            r->shape.reset();
            // With shape and object both gone, processStructure() skips unbuildCollider() for this
            // record and goes straight to buildCollider(), which finds the new owner.
            r->pending = true;
        }
    b->solids.clear();
    b->followers.clear();
    b->inSim = false;
    if (!held) {
        bodies.back()->listIndex = b->listIndex;
        bodies[b->listIndex] = bodies.back();
        bodies.pop_back();
    }
    rb.rec_ = nullptr;
    unwatchRec(b->tr, b, nullptr);
    delete b;
    structureDirty = true;
    bodyOrderDirty = true;
}

void Impl::bodyDestroyed(RigidBody& rb) {
    leaving = true;
    bodyDisabled(rb);
    leaving = false;
}

void Impl::bodyChanged(RigidBody& rb) {
    if (!rb.rec_) return;
    // Mass, drag, constraints and the kinematic switch are read only in buildBody(), so a change
    // to them takes effect through a rebuild.
    markBodyDirty(*rb.rec_);
    structureDirty = true;
}

void Impl::forceEnabled(ConstantForce& f) {
    world = &f.world();
    // scan() calls this without checking for an earlier entry, so duplicates are stopped here.
    for (auto& e : forces)
        if (e.force.get() == &f) return;
    forces.push_back({Handle<ConstantForce>(&f), {}});
}

void Impl::jointEnabled(CharacterJoint& j) {
    world = &j.world();
    for (auto& e : joints)
        if (e.joint.get() == &j) return;
    // Only the joint is noted; updateJoints() makes the constraint once both bodies exist in
    // Bullet.
    joints.push_back({Handle<CharacterJoint>(&j), nullptr, nullptr, nullptr});
}

void Impl::dropJoint(JointRec& j) {
    // Taken out of the world before it is destroyed, as the world keeps a plain pointer to it. The
    // record itself stays in `joints`, so updateJoints() can make the constraint again.
    if (j.constraint) dynamics->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
    if (CharacterJoint* c = j.joint.get()) JointAccess::setActive(*c, false);
}

// Compares what each joint needs now with what Bullet has, and makes, keeps or drops the
// constraint to match. Nothing has to report a change of connectedBody, of enabled state or of
// motion.
void Impl::updateJoints() {
    for (JointRec& j : joints) {
        CharacterJoint* c = j.joint.get();
        // Both stay null when the component is gone or disabled, which makes `wanted` false and
        // drops the constraint.
        BodyRec* ra = nullptr;
        BodyRec* rb = nullptr;
        if (c && c->isActiveAndEnabled()) {
            RigidBody* self = c->world().componentOf<RigidBody>(c->gameObject());  // no cast each step
            RigidBody* other = c->connectedBody.get();
            ra = self && self->isActiveAndEnabled() ? self->rec_ : nullptr;
            rb = other && other != self && other->isActiveAndEnabled() ? other->rec_ : nullptr;
        }
        // A kinematic body at either end, or a joint connected to its own body, gets no
        // constraint.
        const bool wanted = ra && rb && ra->body && rb->body &&
                            ra->motion == Motion::Simulated && rb->motion == Motion::Simulated;
        if (!wanted) {
            if (j.constraint) dropJoint(j);
            continue;
        }
        // Still tied to the same two Bullet bodies, so nothing to do. The test is on the Bullet
        // objects, not the records, because a rebuild replaces the object and keeps the record.
        if (j.constraint && j.a == ra->body.get() && j.b == rb->body.get()) continue;
        if (j.constraint) dropJoint(j);
        unparkBody(*ra);  // joined bodies stay in the world
        unparkBody(*rb);
        // The pivot is where the anchor is now, in each body's own frame.
        const btVector3 pivot = toBt(c->transform().transformPoint(c->anchor));
        const btVector3 inA = ra->body->getCenterOfMassTransform().inverse() * pivot;
        const btVector3 inB = rb->body->getCenterOfMassTransform().inverse() * pivot;
        j.constraint = std::make_unique<btPoint2PointConstraint>(*ra->body, *rb->body, inA, inB);
        // The second argument turns off collisions between the two joined bodies.
        dynamics->addConstraint(j.constraint.get(), true);
        j.a = ra->body.get();
        j.b = rb->body.get();
        JointAccess::setActive(*c, true);
    }
    // A joint that is merely disabled keeps its entry for later; the entry goes once the component
    // no longer exists and no constraint is left.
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
    // The nearest body wins, starting with the collider's own object. A RigidBody without a live
    // record is passed over, so when a middle body is disabled its colliders join the next one up,
    // or become static if there is none.
    for (Transform* t = &r.comp->transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().getComponent<RigidBody>(); rb && rb->rec_ && rb->rec_->inSim) return rb->rec_;
    return nullptr;
}

// Notes the parents between a collider and its body so that chainChanged() can later spot a move
// in the hierarchy by comparing pointers. For Body/Arm/Hand with the collider on Hand the chain is
// Arm, Body; a static collider records parents up to the root. r.body must be set first.
void Impl::recordChain(ColliderRec& r) {
    r.chainLen = 0;
    r.chainOverflow = false;
    Transform* own = &r.comp->transform();
    Transform* stop = r.body ? &r.body->comp->transform() : nullptr;
    if (stop == own) return;
    for (Transform* t = own->parent(); t; t = t->parent()) {
        if (r.chainLen == kChainMax) {
            // Too deep to store: chainChanged() then ignores the partial chain and looks up the
            // owner afresh.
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
        // A chain that became shorter ends in null, which differs from the recorded parent and
        // returns before t is followed further.
        if (t != r.chain[size_t(i)]) return true;
        t = t->parent();
    }
    // For a static collider the walk must end at the root; a parent beyond the chain means the old
    // root was put under something, perhaps a body. With a body the chain stops there, and moves
    // above it do not matter.
    return !r.body && t != nullptr;
}

void Impl::rebuildShape(ColliderRec& r) {
    // Mirrored objects have negative scale, but a shape's size must be positive.
    const glm::vec3 s = glm::abs(r.comp->transform().lossyScale());
    r.bakedScale = s;
    std::unique_ptr<btCollisionShape> shape;
    if (auto* box = dynamic_cast<BoxCollider*>(r.comp)) {
        // Bullet takes half extents: a size of 1 at scale 2 gives 1. The lower bound keeps a flat
        // box from having no thickness.
        glm::vec3 half = glm::max(glm::abs(box->size() * s) * 0.5f, glm::vec3(1e-4f));
        auto b = std::make_unique<btBoxShape>(toBt(half));
        // The default 4 cm margin would swallow small boxes; it lies inside the extents anyway.
        b->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
        shape = std::move(b);
    } else if (auto* sph = dynamic_cast<SphereCollider*>(r.comp)) {
        // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 2, 1)
        // gives 1.
        shape = std::make_unique<btSphereShape>(std::max(1e-4f, sph->radius() * std::max({s.x, s.y, s.z})));
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(r.comp)) {
        int axis = int(cap->direction());
        float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float radius = std::max(1e-4f, cap->radius() * across);
        // Bullet's capsule height leaves out the round ends: height 2 with radius 0.5 gives a
        // cylinder of 1. When the height is less than two radii it becomes 0, which leaves a
        // sphere.
        float cyl = std::max(0.0f, cap->height() * s[axis] - 2.0f * radius);
        if (axis == 0)
            shape = std::make_unique<btCapsuleShapeX>(radius, cyl);
        else if (axis == 1)
            shape = std::make_unique<btCapsuleShape>(radius, cyl);
        else
            shape = std::make_unique<btCapsuleShapeZ>(radius, cyl);
    } else {
        // A collider of another type still gets a shape, so the code that follows needs no null
        // case, but it touches nothing.
        shape = std::make_unique<btEmptyShape>();
    }
    shape->setUserPointer(&r);
    r.shape = std::move(shape);
}

btTransform Impl::colliderWorldPose(const ColliderRec& r) const {
    // Carries no scale, as rebuildShape() has put that into the shape; transformPoint() applies it
    // to the centre offset.
    const Transform& t = r.comp->transform();
    return btTransform(toBt(t.rotation()), toBt(t.transformPoint(r.comp->center())));
}

btTransform Impl::childPose(const ColliderRec& r) const {
    const Transform& bt = r.body->comp->transform();
    const Transform& t = r.comp->transform();
    // The collider's pose as seen from the body, with the body's scale left out because Bullet
    // poses are rigid. The result is normalised so that rounding in the product does not skew the
    // child.
    glm::quat inv = glm::inverse(bt.rotation());
    glm::vec3 p = inv * (t.transformPoint(r.comp->center()) - bt.position());
    return btTransform(toBt(glm::normalize(inv * t.rotation())), toBt(p));
}

void Impl::buildCollider(ColliderRec& r) {
    Transform& t = r.comp->transform();
    r.layer = r.comp->gameObject().layer();
    r.trigger = r.comp->isTrigger();
    // The steps that follow depend on the owner: recordChain() stops at it, and it decides between
    // a Bullet object of the collider's own and a place in the body's shape.
    r.body = ownerOf(r);
    if (r.body && r.body->parked) unparkBody(*r.body);
    r.childIndex = -1;
    recordChain(r);
    rebuildShape(r);
    if (r.body && r.comp->gameObject().layer() != r.body->comp->gameObject().layer() && !r.trigger)
        Log::debug("physics: collider on '" + r.comp->gameObject().name() + "' collides on the layer of its body '" +
                   r.body->comp->gameObject().name() + "'");
    // Triggers and static colliders get a collision object of their own. A solid collider under a
    // body gets none: it joins `solids`, and the body is rebuilt with its shape.
    if (r.trigger || !r.body) {
        r.object = std::make_unique<btCollisionObject>();
        btCollisionObject* o = r.object.get();
        o->setCollisionShape(r.shape.get());
        o->setUserPointer(&r);
        o->setUserIndex(kColliderObject);
        o->setFriction(kFriction);
        int flags = o->getCollisionFlags();
        // Overlaps are still found, but nothing is pushed apart.
        if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (r.body) {
            // Follows its body: always awake so that it notices sleeping bodies too.
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            o->setActivationState(DISABLE_DEACTIVATION);
        } else {
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            // A static collider that has been moved starts awake; the others start asleep.
            o->setActivationState(r.movedStatic ? ACTIVE_TAG : ISLAND_SLEEPING);
        }
        o->setCollisionFlags(flags);
        o->setWorldTransform(colliderWorldPose(r));
        if (r.body) {
            r.body->followers.push_back(&r);
            addObject(o, r.layer);
        } else if (!regionBuilt(r)) {
            addObject(o, r.layer);
        }
    } else {
        // Provisional, as buildBody() sets the index again when it puts the shapes together.
        r.childIndex = int(r.body->solids.size());
        r.body->solids.push_back(&r);
        markBodyDirty(*r.body);
    }
    r.syncedVersion = t.version();
    r.pending = false;
}

void Impl::unbuildCollider(ColliderRec& r) {
    // Undoes whichever of the two forms buildCollider() made. A record with neither an object nor
    // a body only has its shape retired.
    if (r.object) {
        dropStaleAabb(r.object.get());
        if (r.body)
            std::erase(r.body->followers, &r);
        else
            regionUnbuilt(r);
        // The object may be outside the world already, for instance while its region is held out,
        // so membership is checked first.
        if (inBullet(r.object.get())) dynamics->removeCollisionObject(r.object.get());
        r.object.reset();
    } else if (r.body) {
        auto& s = r.body->solids;
        s.erase(std::remove(s.begin(), s.end(), &r), s.end());
        // childIndex must equal the position in `solids`, and the erase moved the later ones down
        // by one.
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
        dropStaleAabb(b.body.get());
        if (inBullet(b.body.get())) dynamics->removeRigidBody(b.body.get());
        b.body.reset();
    }
    // Freed after the body, which points at it. A body that uses a single collider's shape
    // directly has no ownShape, and the collider keeps that shape.
    b.ownShape.reset();
}

// Makes the Bullet body from the component's settings and the shapes in b.solids, which must be
// built already. Any earlier Bullet body is removed first, so this serves for new and changed
// bodies alike.
void Impl::buildBody(BodyRec& b) {
    RigidBody& rb = *b.comp;
    Transform& t = rb.transform();
    // Kept for the comparison at the end, since b.motion is overwritten below.
    const Motion before = b.motion;
    unbuildBody(b);
    b.motion = rb.isKinematic() ? Motion::Kinematic : Motion::Simulated;
    b.layer = rb.gameObject().layer();

    btCollisionShape* shape = nullptr;
    // One solid collider on the body's own object can lend its shape directly, with no compound
    // around it. A lone collider on a child does not qualify, because its pose relative to the
    // body has to be stored somewhere.
    const bool single = b.solids.size() == 1 && &b.solids[0]->comp->gameObject() == &rb.gameObject();
    b.comOffset = btVector3(0, 0, 0);
    if (b.solids.empty()) {
        b.ownShape = std::make_unique<btEmptyShape>();
        shape = b.ownShape.get();
    } else if (single) {
        shape = b.solids[0]->shape.get();
        b.solids[0]->childIndex = 0;
        // The Bullet origin then lies at the collider's centre, so the offset back to the object
        // is kept: a centre of (0, 1, 0) at scale 2 gives (0, 2, 0). A compound holds the offsets
        // in its children and leaves this at zero.
        b.comOffset = toBt(b.solids[0]->comp->center() * b.solids[0]->bakedScale);
    } else {
        // The argument asks Bullet for a bounding tree over the children, worth having only when
        // there are more than 8.
        auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 8);
        for (size_t i = 0; i < b.solids.size(); ++i) {
            compound->addChildShape(childPose(*b.solids[i]), b.solids[i]->shape.get());
            b.solids[i]->childIndex = int(i);
        }
        shape = compound.get();
        b.ownShape = std::move(compound);
    }

    const bool simulated = b.motion == Motion::Simulated;
    // Bullet takes a mass of 0 to mean a body that forces cannot move, so a simulated one gets at
    // least 0.0001.
    const float mass = simulated ? std::max(rb.mass(), 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (simulated) {
        // An empty shape has no inertia to compute, and zero inertia would stop the body from
        // turning, so it gets a tenth of its mass on each axis: mass 2 gives 0.2.
        if (b.solids.empty())
            inertia = btVector3(1, 1, 1) * (0.1f * mass);
        else
            shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
    ci.m_startWorldTransform = bodyPoseOf(b, t);
    ci.m_friction = kFriction;
    // Bullet scales velocity by (1 - damping) to the power of the time step, so this form leaves
    // exp(-drag * dt) after each step, whatever its length. A drag of 1 becomes a damping of about
    // 0.63.
    ci.m_linearDamping = simulated ? 1.0f - std::exp(-std::max(0.0f, rb.drag())) : 0.0f;
    ci.m_angularDamping = simulated ? 1.0f - std::exp(-std::max(0.0f, rb.angularDrag())) : 0.0f;
    b.body = std::make_unique<btRigidBody>(ci);
    btRigidBody* body = b.body.get();
    body->setUserPointer(&b);
    body->setUserIndex(kBodyObject);
    if (simulated) {
        const uint32_t c = rb.constraints();
        using namespace RigidbodyConstraints;
        // A factor of 0 cancels motion along a frozen axis, and 1 leaves it free.
        body->setLinearFactor(btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1,
                                        c & FreezePositionZ ? 0 : 1));
        body->setAngularFactor(btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1,
                                         c & FreezeRotationZ ? 0 : 1));
        // Set before addBody(), as Bullet gives a body the world's gravity when it is added unless
        // this flag is there.
        if (!rb.useGravity()) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setLinearVelocity(toBt(rb.velocity_));
        body->setAngularVelocity(toBt(rb.angularVelocity_));
    } else {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Sleeps when it has stood still a while (a magnet, a parked platform) and wakes when
        // moved: a level's idle kinematic bodies cost no step.
        body->setActivationState(ACTIVE_TAG);
    }
    addBody(b);
    b.syncedVersion = t.version();
    b.lastOrigin = b.stepStartOrigin = objectOriginOf(b);
    b.depth = depthOf(t);
    b.dirty = false;
    bodyOrderDirty = true;
    region.due = region.on;  // a new or rebuilt body far from the focus goes out at once
    // Triggers that follow the body pair by its kind of motion: remake them when it changed.
    if (before != b.motion)
        for (ColliderRec* r : colliders)
            if (r->body == &b && r->object) {
                r->pending = true;
                structureDirty = true;
            }
}

void Impl::rebindUnder(GameObject& o) {
    // Marks the colliders in this subtree whose nearest body is now a different one. Those under a
    // nested body of their own still find that one and are left alone; those already pending look
    // up their owner when built.
    for (auto& c : o.components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->rec_ && !col->rec_->pending &&
                                                          ownerOf(*col->rec_) != col->rec_->body)
            col->rec_->pending = true;
    for (Transform* ch : o.transform().children()) rebindUnder(ch->gameObject());
}

void Impl::processStructure() {
    // Building can ask for more building, as when a body changes its kind of motion and its
    // triggers must be remade, so the passes repeat. After four, any work left keeps
    // structureDirty set for the next call.
    for (int round = 0; round < 4 && structureDirty; ++round) {
        structureDirty = false;
        // Held-out bodies to rebuild come back first (the region takes them out again if far).
        for (size_t i = region.parked.size(); i-- > 0;)
            if (i < region.parked.size() && region.parked[i]->dirty) unparkBody(*region.parked[i]);
        // Only the colliders under a body that joined can change owner (those of a body that
        // left were let go with it).
        for (const Handle<GameObject>& root : rebindRoots)
            if (GameObject* o = root.get()) rebindUnder(*o);
        rebindRoots.clear();
        for (ColliderRec* r : colliders)
            if (r->pending) {
                // A record that has just joined has nothing to take down.
                if (r->shape || r->object) unbuildCollider(*r);
                buildCollider(*r);
            }
        // Bodies come after colliders, because buildCollider() fills `solids`, makes the shapes
        // and marks the bodies that need them.
        for (BodyRec* b : bodies)
            if (b->dirty) buildBody(*b);
        // The dirty bodies have new shapes by now, so the old collider shapes kept by
        // unbuildCollider() can be freed.
        retired.clear();
    }
    if (bodyOrderDirty) {
        bodyOrderDirty = false;
        // Parents come before the bodies under them; at equal depth the slot index decides, so the
        // order does not depend on when bodies were switched on or off.
        std::sort(bodies.begin(), bodies.end(), [](const BodyRec* a, const BodyRec* b) {
            return a->depth != b->depth ? a->depth < b->depth : a->comp->slotIndex() < b->comp->slotIndex();
        });
        // Sorting moved the records, and removal in bodyDisabled() relies on listIndex being the
        // true position.
        for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->listIndex = i;
    }
}

}  // namespace sr::physics_detail
