// Rays against the colliders, by layer mask, triggers optional.

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/core/log.h"
#include "engine/physics/physics_impl.h"

namespace sr::physics_detail {

// --- rays ---

namespace {
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const Impl& impl, LayerMask mask, bool triggers)
        : ClosestRayResultCallback(from, to), impl(impl), mask(mask), triggers(triggers) {}
    // Objects moved since the step keep their old bounds in the broadphase: the query tests them
    // itself (see raycast), so the broadphase walk passes them by.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return wanted(o) && !aabbStaleOf(o);
    }
    bool wanted(const ColliderRec* r) const { return mask.contains(r->layer) && (triggers || !r->trigger); }
    // A body none of whose solids the ray may hit (the character's own capsule, to a ground ray)
    // is not tested at all: addSingleResult would turn down every hit on it.
    bool wanted(const btCollisionObject* o) const {
        if (o->getUserIndex() == kColliderObject) return wanted(static_cast<const ColliderRec*>(o->getUserPointer()));
        if (o->getUserIndex() != kBodyObject || o->getBroadphaseHandle()->m_collisionFilterMask == 0) return false;
        for (const ColliderRec* r : static_cast<const BodyRec*>(o->getUserPointer())->solids)
            if (wanted(r)) return true;
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& rr, bool normalInWorldSpace) override {
        int child = rr.m_localShapeInfo ? rr.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* r = impl.colliderOf(rr.m_collisionObject, child);
        if (!r || !wanted(r)) return m_closestHitFraction;
        hitRec = r;
        return ClosestRayResultCallback::addSingleResult(rr, normalInWorldSpace);
    }
    const Impl& impl;
    LayerMask mask;
    bool triggers;
    ColliderRec* hitRec = nullptr;
};

// One object against the ray. Boxes are tested exactly, by slabs in the box's own frame: the
// convex cast Bullet runs for them costs tens of times more and lands on the same face within its
// tolerance. A ray that starts in or on a box, and every other shape, goes to Bullet's own test.
void testObject(const btTransform& fromT, const btTransform& toT, btCollisionObject* o, const btTransform& xf,
                RayCallback& cb) {
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        const btVector3 a = xf.invXform(fromT.getOrigin()), d = xf.invXform(toT.getOrigin()) - a;
        btScalar enter = 0, leave = 1;
        int axis = -1;
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            const bool out = a[i] < -half[i] || a[i] > half[i];
            inside = inside && !out;
            if (d[i] == 0) {
                if (out) return;
                continue;
            }
            btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
            if (t0 > t1) std::swap(t0, t1);
            if (t0 > enter) enter = t0, axis = i;
            leave = std::min(leave, t1);
            if (enter > leave) return;
        }
        if (!inside && axis >= 0) {
            if (enter < cb.m_closestHitFraction) {
                btVector3 n(0, 0, 0);
                n[axis] = d[axis] > 0 ? -1 : 1;
                btCollisionWorld::LocalRayResult r(o, nullptr, xf.getBasis() * n, enter);
                cb.addSingleResult(r, true);
            }
            return;
        }
    }
    btCollisionWorld::rayTestSingle(fromT, toT, o, shape, xf, cb);
}

// The broadphase walk of btCollisionWorld::rayTest, each object it reaches tested as above.
struct BroadphaseRay : btBroadphaseRayCallback {
    BroadphaseRay(const btTransform& fromT, const btTransform& toT, RayCallback& cb) : fromT(fromT), toT(toT), cb(cb) {
        btVector3 dir = toT.getOrigin() - fromT.getOrigin();
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(toT.getOrigin() - fromT.getOrigin());
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (cb.m_closestHitFraction == 0) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (cb.needsCollision(o->getBroadphaseHandle())) testObject(fromT, toT, o, o->getWorldTransform(), cb);
        return true;
    }
    const btTransform& fromT;
    const btTransform& toT;
    RayCallback& cb;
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
    queryReach = {mask, triggers == QueryTriggers::Collide};
    if (const float l = glm::length(dir); l > 0.0f && maxDistance > 0.0f && std::isfinite(maxDistance)) {
        queryReach.segment = true;
        queryReach.from = toBt(origin);
        queryReach.dir = toBt(dir / l);
        queryReach.length = maxDistance;
    }
    struct EndPoses {
        Impl& impl;
        ~EndPoses() { impl.endQueryPoses(); }
    } endPoses{*this};
    sync(SyncFor::Query);
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !(maxDistance > 0.0f) || std::isnan(maxDistance)) return false;
    dir /= len;
    float length = maxDistance;
    if (!std::isfinite(maxDistance)) {
        // Unlimited: clip to the bounds of everything in the world, so the ray stays short
        // enough for its hit fraction to be precise.
        btVector3 lo, hi;
        broadphase->getBroadphaseAabb(lo, hi);
        for (const btCollisionObject* o : staleAabbs) {
            btVector3 a, b;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), a, b);
            lo.setMin(a);
            hi.setMax(b);
        }
        for (const QueryPose& q : queryPoses) {
            if (!q.inReach) continue;
            btVector3 a, b;
            q.body->body->getCollisionShape()->getAabb(q.pose, a, b);
            lo.setMin(a);
            hi.setMax(b);
        }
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
    const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    BroadphaseRay walk(fromT, toT, cb);
    broadphase->rayTest(from, to, walk);
    if (!staleAabbs.empty() || !queryPoses.empty()) {
        // What moved since the step (a stack carried along, say), at its pose now: cheaper than
        // refitting the broadphase for each, which the next step does anyway.
        const btVector3 dir3 = to - from;
        const btVector3 inv(dir3.x() == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir3.x(),
                            dir3.y() == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir3.y(),
                            dir3.z() == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir3.z());
        const unsigned sign[3] = {inv.x() < 0, inv.y() < 0, inv.z() < 0};
        auto test = [&](btCollisionObject* o, const btTransform& xf) {
            if (!cb.wanted(o)) return;
            btVector3 bounds[2];
            o->getCollisionShape()->getAabb(xf, bounds[0], bounds[1]);
            btScalar lambda = cb.m_closestHitFraction;
            if (btRayAabb2(from, inv, sign, bounds, lambda, 0, cb.m_closestHitFraction)) testObject(fromT, toT, o, xf, cb);
        };
        for (btCollisionObject* o : staleAabbs) {
            if (cb.m_closestHitFraction == 0) break;
            if (o->getUserIndex() == kBodyObject && static_cast<const BodyRec*>(o->getUserPointer())->posedForQuery)
                continue;  // moved again: tested below, where it is now
            test(o, o->getWorldTransform());
        }
        for (const QueryPose& q : queryPoses) {
            if (cb.m_closestHitFraction == 0) break;
            if (q.inReach) test(q.body->body.get(), q.pose);
        }
    }
    if (!cb.hasHit() || !cb.hitRec) return false;
    hit.collider = cb.hitRec->comp;
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * length;
    return true;
}

}  // namespace sr::physics_detail
