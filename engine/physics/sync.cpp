// Keeping transforms and bodies in step: pushing moved transforms into Bullet before a step,
// stepping, and writing simulated poses back.

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include "engine/core/log.h"
#include "engine/physics/physics_impl.h"

namespace sr::physics_detail {

// --- keeping transforms and bodies in step ---

void Impl::watchRec(Transform* t, BodyRec* b, ColliderRec* r) {
    auto it = watched.find(t);
    if (it == watched.end()) {
        if (spareWatches.empty()) {
            it = watched.emplace(t, Watched{}).first;
        } else {
            // A node left by a transform no longer watched: no allocation.
            auto node = std::move(spareWatches.back());
            spareWatches.pop_back();
            node.key() = t;
            node.mapped().body = nullptr;
            node.mapped().colliders.clear();
            it = watched.insert(std::move(node)).position;
        }
    }
    Watched& w = it->second;
    if (b) w.body = b;
    if (r) w.colliders.push_back(r);
    t->watch(&moves, &w);  // map nodes stay put, reused ones too
}

void Impl::unwatchRec(Transform* t, BodyRec* b, ColliderRec* r) {
    auto it = watched.find(t);
    if (it == watched.end()) return;
    if (b && it->second.body == b) it->second.body = nullptr;
    if (r) std::erase(it->second.colliders, r);
    if (it->second.body || !it->second.colliders.empty()) return;
    // Kept for the next transform to watch; a scene unloading keeps no more than a few.
    if (spareWatches.size() < kSpareRecords) spareWatches.push_back(watched.extract(it));
    else watched.erase(it);
    t->unwatch();
}

void Impl::refreshAabb(btCollisionObject* o) {
    if (syncFor == SyncFor::Step && o->isActive()) return;  // the step refits it
    if (syncFor != SyncFor::Query) {
        dynamics->updateSingleAabb(o);
        return;
    }
    bool& stale = aabbStaleOf(o);
    if (!stale) {
        stale = true;
        staleAabbs.push_back(o);
    }
}

void Impl::flushStaleAabbs() {
    // Moved for a query: their bounds now (those moved again since were updated just before).
    for (btCollisionObject* o : staleAabbs) {
        bool& stale = aabbStaleOf(o);
        if (!stale) continue;
        stale = false;
        if (syncFor == SyncFor::Step && o->isActive()) continue;  // the step refits it
        dynamics->updateSingleAabb(o);
    }
    staleAabbs.clear();
}

void Impl::dropStaleAabb(btCollisionObject* o) {
    bool& stale = aabbStaleOf(o);
    if (!stale) return;
    stale = false;
    std::erase(staleAabbs, o);
}

void Impl::sync(SyncFor why) {
    if (!scanned && world) scan(*world);
    syncFor = why;
    processStructure();
    updateRegion();
    // Only what moved (or changed layer) since the last sync: a level's static tiles and
    // triggers cost nothing here while they stay put.
    if (moves.moved.empty()) {
        if (why != SyncFor::Query) flushStaleAabbs();
        return;
    }
    std::swap(movedNow, moves.moved);
    movedRecs.clear();
    for (Transform* t : movedNow) {
        Watched* w = t->watcher() == &moves ? static_cast<Watched*>(t->watchData()) : nullptr;
        if (w && why == SyncFor::Query && (!queryMayMeet(*w) || mayPoseForQuery(*w))) {
            moves.moved.push_back(t);  // still marked: the next sync takes it
            continue;
        }
        t->takeMoved();
        if (w) movedRecs.push_back(w);
    }
    movedNow.clear();
    // Bodies first, then colliders (a collider in a compound reads its body's pose).
    for (Watched* w : movedRecs)
        if (w->body) syncBody(*w->body);
    for (Watched* w : movedRecs)
        for (size_t i = 0; i < w->colliders.size(); ++i) syncCollider(*w->colliders[i]);
    movedRecs.clear();
    if (structureDirty) processStructure();
    if (why != SyncFor::Query) flushStaleAabbs();
}

bool Impl::queryMayMeet(const Watched& w) const {
    auto meets = [&](int layer, bool trigger) { return queryReach.mask.contains(layer) && (queryReach.triggers || !trigger); };
    if (const BodyRec* b = w.body) {
        // A layer change rebuilds the body: not left for later.
        if (b->obj->layer() != b->layer) return true;
        for (const ColliderRec* r : b->solids)
            if (meets(r->layer, false)) return true;
    }
    for (const ColliderRec* r : w.colliders)
        if (r->pending || r->obj->layer() != r->layer || meets(r->layer, r->trigger) ||
            (r->body && !r->object && w.body != r->body))
            return true;
    return false;
}

bool Impl::mayPoseForQuery(const Watched& w) {
    // Only a plain body whose colliders are its own shape: anything that rebuilds, reparks or
    // poses another object is synced as usual.
    BodyRec* b = w.body;
    if (!b || !b->body || b->parked || b->posedForQuery || b->obj->layer() != b->layer || !inBullet(b->body.get()))
        return false;
    Transform& t = *b->tr;
    if (t.version() == b->syncedVersion) return false;
    for (const ColliderRec* r : w.colliders)
        if (r->pending || r->body != b || r->object || r->obj->layer() != r->layer || r->tr != &t || chainChanged(*r) ||
            glm::abs(t.lossyScale()) != r->bakedScale)
            return false;
    const bool inReach = rayMayReach(*b, t);
    bool& stale = aabbStaleOf(b->body.get());
    queryPoses.push_back({b, inReach ? bodyPoseOf(*b, t) : btTransform::getIdentity(), stale, inReach});
    stale = true;  // the broadphase walk passes it by: the ray tests it at the pose above, if at all
    b->posedForQuery = true;
    return true;
}

bool Impl::rayMayReach(const BodyRec& b, const Transform& t) const {
    // The stack's cubes under a short ground ray: all but the top one lie past its end. Tested
    // on a sphere about the body's origin that holds its whole shape, with room for rounding.
    if (!queryReach.segment || !b.comOffset.isZero()) return true;
    const btCollisionShape* shape = b.body->getCollisionShape();
    if (shape->isCompound()) return true;  // children move within it
    btScalar radius = 0;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        radius = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin().length();
    } else {
        btVector3 centre;
        shape->getBoundingSphere(centre, radius);
        radius += centre.length();
    }
    radius = radius * btScalar(1.001) + btScalar(1e-3);
    const btVector3 d = toBt(t.position()) - queryReach.from;
    const btScalar along = std::clamp(d.dot(queryReach.dir), btScalar(0), queryReach.length);
    return (d - queryReach.dir * along).length2() <= radius * radius;
}

void Impl::endQueryPoses() {
    for (const QueryPose& q : queryPoses) {
        q.body->posedForQuery = false;
        if (!q.wasStale) aabbStaleOf(q.body->body.get()) = false;
    }
    queryPoses.clear();
}

void Impl::syncBody(BodyRec& rec) {
    BodyRec* b = &rec;
    Transform& t = *b->tr;
    if (b->obj->layer() != b->layer) {
        markBodyDirty(*b);
        structureDirty = true;
        return;
    }
    const uint64_t v = t.version();
    if (v == b->syncedVersion) return;
    b->syncedVersion = v;
    const int d = depthOf(t);
    if (d != b->depth) {
        b->depth = d;
        bodyOrderDirty = true;
    }
    btRigidBody* body = b->body.get();
    if (!body) return;
    if (b->parked) {
        movedWhileParked(*b);  // nothing for Bullet until it is back
        return;
    }
    const btTransform pose = bodyPoseOf(*b, t);
    if (b->motion == Motion::Kinematic) {
        // Bullet derives the kinematic velocity from the move (saveKinematicState).
        body->setWorldTransform(pose);
        body->activate(true);
    } else {
        if (nearlySame(pose, body->getWorldTransform())) return;
        // Moved by game code or by what carries it: a teleport that keeps the velocity.
        body->setCenterOfMassTransform(pose);
        body->activate(true);
    }
    refreshAabb(body);
}

void Impl::syncCollider(ColliderRec& rec) {
    ColliderRec* r = &rec;
    if (r->pending) return;
    Transform& t = *r->tr;
    if (r->obj->layer() != r->layer) {
        r->pending = true;
        structureDirty = true;
        return;
    }
    const uint64_t v = t.version();
    if (v == r->syncedVersion) return;
    r->syncedVersion = v;
    if (chainChanged(*r) || glm::abs(t.lossyScale()) != r->bakedScale) {
        r->pending = true;
        structureDirty = true;
        return;
    }
    if (heldOut(*r)) {
        movedWhileParked(*r);
        return;
    }
    if (r->object) {
        r->object->setWorldTransform(colliderWorldPose(*r));
        if (!r->body && !r->movedStatic) {
            // A static collider that game code moves: keep it awake so it meets sleeping bodies.
            r->movedStatic = true;
            r->object->setActivationState(ACTIVE_TAG);
            regionStaticMoved(*r);
        }
        refreshAabb(r->object.get());
    } else if (r->body && r->body->ownShape && r->childIndex >= 0 &&
               &r->comp->gameObject() != &r->body->comp->gameObject()) {
        auto* compound = static_cast<btCompoundShape*>(r->body->ownShape.get());
        if (compound->getShapeType() != COMPOUND_SHAPE_PROXYTYPE || r->childIndex >= compound->getNumChildShapes())
            return;
        btTransform rel = childPose(*r);
        if (!nearlySame(rel, compound->getChildTransform(r->childIndex))) {
            compound->updateChildTransform(r->childIndex, rel, true);
            r->body->body->activate(true);
            refreshAabb(r->body->body.get());
        }
    }
}

void Impl::step(float dt) {
    // Constant forces: resolved each step (there are few) so that they follow body changes.
    std::erase_if(forces, [](const ForceRec& f) { return !f.force; });
    for (auto& f : forces) {
        ConstantForce* cf = f.force.get();
        if (!cf->isActiveAndEnabled()) continue;
        RigidBody* rb = cf->gameObject().getComponent<RigidBody>();
        if (!rb || !rb->rec_ || !rb->rec_->body || rb->rec_->motion != Motion::Simulated || rb->rec_->parked) continue;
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
    // A stack's cubes share their parent: its inverse is worked out once while it stays put.
    const Transform* invParent = nullptr;
    uint64_t invVersion = 0;
    glm::mat4 inv(1.0f);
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
                if (Transform* p = t.parent()) {
                    if (p != invParent || p->version() != invVersion) {
                        inv = p->worldToLocal();
                        invParent = p;
                        invVersion = p->version();
                    }
                    t.setLocalPosition(t.localPosition() + glm::vec3(inv * glm::vec4(delta, 0.0f)));
                } else
                    t.setPosition(toGlm(origin));
            }
            b->syncedVersion = t.version();
        }
        b->lastOrigin = origin;
    }
}

}  // namespace sr::physics_detail
