// The active region: with a focus set, Bullet's world holds only what lies near it. Statics and
// triggers of their own sit in a coarse grid by cell; the region is looked at again only once the
// focus has moved `slack` from where it was last looked at (or after a while), and then only the
// cells about it and the bodies (far fewer) are tested. Whatever is held out and moves is tested as it moves.
//
// Looked at from a centre c, the region is entered by bounds that reach within half + slack of c
// and left by bounds wholly beyond half + 2 slack: the focus stays within slack of c until the
// next look, so whatever comes within `half` of it is in the world at every step, and nothing at
// the edge goes in and out step after step.
//
// Held out, a record keeps its Bullet objects and state; its touching pairs are held as they
// were (no exit, and no second enter when it is back). A solid touching a simulated body in the
// world stays in with it (a floor under a cube), and when something comes back, what it was
// touching comes back with it.

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_impl.h"

namespace sr::physics_detail {

namespace {

// Statics spanning more cells than this (a sea, one huge floor) stay in the world.
constexpr long kMaxCellsPerStatic = 512;
// Syncs (steps and rays) between looks at a focus that stands still.
constexpr int kLookEvery = 64;

bool overlaps(const btVector3& lo, const btVector3& hi, const btVector3& blo, const btVector3& bhi) {
    return lo.x() <= bhi.x() && hi.x() >= blo.x() && lo.y() <= bhi.y() && hi.y() >= blo.y() && lo.z() <= bhi.z() &&
           hi.z() >= blo.z();
}

uint64_t cellKey(int x, int y, int z) {
    const auto u = [](int v) { return uint64_t(uint32_t(v) & 0x1FFFFFu); };
    return (u(x) << 42) | (u(y) << 21) | u(z);
}

struct CellRange {
    int lo[3], hi[3];
    long count() const {
        long n = 1;
        for (int a = 0; a < 3; ++a) n *= long(hi[a]) - long(lo[a]) + 1;
        return n;
    }
    template <class F>
    void each(F&& f) const {
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z) f(cellKey(x, y, z));
    }
};

CellRange cellsOf(const btVector3& lo, const btVector3& hi, float cell) {
    CellRange c;
    const auto index = [cell](float v) { return int(std::floor(std::clamp(v, -1e6f, 1e6f) / cell)); };
    for (int a = 0; a < 3; ++a) {
        c.lo[a] = index(lo[a]);
        c.hi[a] = index(hi[a]);
    }
    return c;
}

float reachFrom(const btVector3& origin, const btVector3& lo, const btVector3& hi) {
    const btVector3 a = (hi - origin).absolute(), b = (origin - lo).absolute();
    return btVector3(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z())).length();
}

}  // namespace

// --- records held out and brought back ---

void Impl::staticBounds(ColliderRec& r) const {
    const btCollisionObject* o = r.object.get();
    const btTransform pose = r.movedOut ? colliderWorldPose(r) : o->getWorldTransform();
    o->getCollisionShape()->getAabb(pose, r.lo, r.hi);
    r.reach = reachFrom(pose.getOrigin(), r.lo, r.hi);
}

void Impl::boundsOf(BodyRec& b, btVector3& lo, btVector3& hi) const {
    // Held out and moved since, Bullet's pose is old: read the transforms.
    const bool fresh = b.parked && b.movedOut;
    const btTransform pose = fresh ? bodyPoseOf(b, *b.tr) : b.body->getWorldTransform();
    b.body->getCollisionShape()->getAabb(pose, lo, hi);
    for (const ColliderRec* f : b.followers) {
        btVector3 l, h;
        f->object->getCollisionShape()->getAabb(fresh ? colliderWorldPose(*f) : f->object->getWorldTransform(), l, h);
        lo.setMin(l);
        hi.setMax(h);
    }
    b.reach = reachFrom(toBt(b.tr->position()), lo, hi);
}

bool Impl::entersRegion(const btVector3& lo, const btVector3& hi) const {
    return overlaps(lo, hi, region.enterLo, region.enterHi);
}

bool Impl::leavesRegion(const btVector3& lo, const btVector3& hi) const {
    return !overlaps(lo, hi, region.leaveLo, region.leaveHi);
}

bool Impl::touchesSimulated(const ColliderRec* r, const BodyRec* b) const {
    for (const PairState& s : touching) {
        if (s.trigger) continue;
        const Collider* ca = s.a.get();
        const Collider* cb = s.b.get();
        if (!ca || !cb || !ca->rec_ || !cb->rec_) continue;
        const ColliderRec* x = ca->rec_;
        const ColliderRec* y = cb->rec_;
        for (int k = 0; k < 2; ++k, std::swap(x, y)) {
            if (r ? x != r : x->body != b) continue;
            const BodyRec* other = y->body;
            if (other && other != b && !other->parked && other->motion == Motion::Simulated) return true;
        }
    }
    return false;
}

bool Impl::canPark(const BodyRec& b) const {
    if (b.dirty || !b.body || !inBullet(b.body.get())) return false;
    for (const JointRec& j : joints)
        if (j.constraint && (j.a == b.body.get() || j.b == b.body.get())) return false;
    return !touchesSimulated(nullptr, &b);
}

void Impl::parkBody(BodyRec& b) {
    boundsOf(b, b.lo, b.hi);
    dropStaleAabb(b.body.get());
    dynamics->removeRigidBody(b.body.get());
    for (ColliderRec* f : b.followers)
        if (inBullet(f->object.get())) {
            dropStaleAabb(f->object.get());
            dynamics->removeCollisionObject(f->object.get());
        }
    b.parked = true;
    b.movedOut = false;
    bodies.back()->listIndex = b.listIndex;
    bodies[b.listIndex] = bodies.back();
    bodies.pop_back();
    b.listIndex = region.parked.size();
    region.parked.push_back(&b);
    region.pairsDirty = true;
}

void Impl::unparkBody(BodyRec& b) {
    if (!b.parked) return;
    btRigidBody* body = b.body.get();
    // A component going with its object (a world torn down, parents first) reads no transform:
    // the body is rebuilt from its transform at the next sync, or goes too.
    if (b.movedOut && !leaving) {
        const btTransform pose = bodyPoseOf(b, *b.tr);
        if (b.motion == Motion::Kinematic)
            body->setWorldTransform(pose);
        else
            body->setCenterOfMassTransform(pose);  // a teleport that keeps the velocity, as in sync
        body->activate(true);
    }
    // Bullet takes a kinematic body's velocity from its last two poses: none while held out.
    if (b.motion == Motion::Kinematic) body->setInterpolationWorldTransform(body->getWorldTransform());
    addBody(b);
    for (ColliderRec* f : b.followers) {
        f->movedOut = false;
        if (leaving) {
            f->pending = true;  // built again at the next sync, where it is then
            structureDirty = true;
            continue;
        }
        f->object->setWorldTransform(colliderWorldPose(*f));
        addObject(f->object.get(), f->layer);
    }
    b.lastOrigin = b.stepStartOrigin = objectOriginOf(b);
    b.backAt = region.visit;
    b.parked = false;
    b.movedOut = false;
    region.parked.back()->listIndex = b.listIndex;
    region.parked[b.listIndex] = region.parked.back();
    region.parked.pop_back();
    b.listIndex = bodies.size();
    bodies.push_back(&b);
    bodyOrderDirty = true;
    region.pairsDirty = true;
}

void Impl::dropParked(BodyRec& b) {
    region.parked.back()->listIndex = b.listIndex;
    region.parked[b.listIndex] = region.parked.back();
    region.parked.pop_back();
    b.parked = false;
    region.pairsDirty = true;
}

void Impl::dropActive(ColliderRec& r) {
    if (r.activeIndex == SIZE_MAX) return;
    region.active.back()->activeIndex = r.activeIndex;
    region.active[r.activeIndex] = region.active.back();
    region.active.pop_back();
    r.activeIndex = SIZE_MAX;
}

void Impl::parkStatic(ColliderRec& r) {
    if (r.regionSlot == ColliderRec::RegionSlot::Moved) staticBounds(r);
    dropStaleAabb(r.object.get());
    dynamics->removeCollisionObject(r.object.get());
    dropActive(r);
    r.parked = true;
    r.movedOut = false;
    ++region.parkedStatics;
    region.pairsDirty = true;
}

void Impl::unparkStatic(ColliderRec& r) {
    if (!r.parked) return;
    if (r.movedOut) r.object->setWorldTransform(colliderWorldPose(r));
    addObject(r.object.get(), r.layer);
    r.parked = false;
    r.movedOut = false;
    --region.parkedStatics;
    if (r.regionSlot == ColliderRec::RegionSlot::Grid) {
        r.activeIndex = region.active.size();
        region.active.push_back(&r);
    }
    region.pairsDirty = true;
}

bool Impl::gridStatic(ColliderRec& r) {
    const CellRange cells = cellsOf(r.lo, r.hi, region.cell);
    if (cells.count() > kMaxCellsPerStatic) return false;
    cells.each([&](uint64_t key) {
        auto& cell = region.grid[key];
        if (cell.capacity() == 0) cell.reserve(8);
        cell.push_back(&r);
    });
    r.regionSlot = ColliderRec::RegionSlot::Grid;
    return true;
}

void Impl::ungridStatic(ColliderRec& r) {
    cellsOf(r.lo, r.hi, region.cell).each([&](uint64_t key) {
        auto it = region.grid.find(key);
        if (it == region.grid.end()) return;
        auto& cell = it->second;
        auto at = std::find(cell.begin(), cell.end(), &r);
        if (at == cell.end()) return;
        *at = cell.back();
        cell.pop_back();  // the cell keeps its storage for what comes next
    });
    r.regionSlot = ColliderRec::RegionSlot::None;
}

// A static or trigger of its own, in the world, made known to the region.
void Impl::admitStatic(ColliderRec& r) {
    staticBounds(r);
    if (r.movedStatic) {
        r.regionSlot = ColliderRec::RegionSlot::Moved;
        region.movedStatics.push_back(&r);
    } else if (gridStatic(r)) {
        r.activeIndex = region.active.size();
        region.active.push_back(&r);
    }
}

bool Impl::regionBuilt(ColliderRec& r) {
    if (!region.on || !region.placed) return false;
    admitStatic(r);
    if (r.regionSlot == ColliderRec::RegionSlot::None || entersRegion(r.lo, r.hi)) return false;
    // Far from the focus already: it never goes in. A rebuilt one keeps its id and its pairs.
    dropActive(r);
    r.parked = true;
    ++region.parkedStatics;
    region.pairsDirty = true;
    return true;
}

void Impl::regionUnbuilt(ColliderRec& r) {
    if (r.regionSlot == ColliderRec::RegionSlot::Grid) ungridStatic(r);
    if (r.regionSlot == ColliderRec::RegionSlot::Moved) std::erase(region.movedStatics, &r);
    r.regionSlot = ColliderRec::RegionSlot::None;
    dropActive(r);
    if (r.parked) {
        r.parked = false;
        --region.parkedStatics;
        region.pairsDirty = true;
    }
}

void Impl::regionStaticMoved(ColliderRec& r) {
    if (r.regionSlot != ColliderRec::RegionSlot::Grid) return;
    // Out of the grid (its cells were for where it stood) into the few looked at one by one.
    ungridStatic(r);
    dropActive(r);
    r.regionSlot = ColliderRec::RegionSlot::Moved;
    region.movedStatics.push_back(&r);
}

void Impl::movedWhileParked(BodyRec& b) {
    b.movedOut = true;
    // Cheap: its reach about where it is now, against the way in.
    const btVector3 p = toBt(b.tr->position());
    const btVector3 reach(b.reach, b.reach, b.reach);
    if (entersRegion(p - reach, p + reach)) unparkBody(b);
}

void Impl::movedWhileParked(ColliderRec& r) {
    if (r.body) return;  // its body is held out: it comes back with it, posed afresh
    r.movedOut = true;
    if (!r.movedStatic) {
        r.movedStatic = true;
        r.object->setActivationState(ACTIVE_TAG);
        regionStaticMoved(r);
    }
    const btVector3 p = toBt(r.tr->transformPoint(r.comp->center()));
    const btVector3 reach(r.reach, r.reach, r.reach);
    if (entersRegion(p - reach, p + reach)) unparkStatic(r);
}

// --- the region ---

void Impl::setRegion(GameObject* focus, const glm::vec3& half) {
    const bool valid = focus && std::isfinite(half.x) && std::isfinite(half.y) && std::isfinite(half.z);
    if (!valid) {
        releaseRegion();
        region.on = false;
        region.focus = nullptr;
        return;
    }
    const glm::vec3 h = glm::max(half, glm::vec3(0.5f));
    if (region.on && h != region.half) releaseRegion();  // cells of another size
    region.on = true;
    region.due = true;
    region.focus = Handle<GameObject>(focus);
    region.half = h;
    region.slack = std::max(0.5f, 0.1f * std::min({h.x, h.y, h.z}));
    region.cell = std::max(2.0f, 0.5f * std::max({h.x, h.y, h.z}));
}

void Impl::releaseRegion() {
    while (!region.parked.empty()) unparkBody(*region.parked.back());
    if (region.parkedStatics > 0)
        for (ColliderRec* r : colliders)
            if (r->parked) unparkStatic(*r);
    for (ColliderRec* r : colliders) {
        r->regionSlot = ColliderRec::RegionSlot::None;
        r->activeIndex = SIZE_MAX;
    }
    region.grid.clear();
    region.active.clear();
    region.movedStatics.clear();
    region.placed = false;
    region.pairsDirty = true;
}

void Impl::updateRegion() {
    if (!region.on) return;
    GameObject* focus = region.focus.get();
    if (!focus || focus->destroyRequested()) {
        // Nothing to keep near: everything is simulated again.
        releaseRegion();
        region.on = false;
        return;
    }
    const btVector3 p = toBt(focus->transform().position());
    // Looked at again once the focus has gone `slack`, or now and then for bodies that went away
    // from a focus standing still.
    if (region.placed && !region.due && ++region.sinceLook < kLookEvery) {
        const btVector3 d = (p - region.centre).absolute();
        if (d.x() <= region.slack && d.y() <= region.slack && d.z() <= region.slack) return;
    }
    region.sinceLook = 0;
    region.due = false;
    ++region.visit;
    region.centre = p;
    const btVector3 h = toBt(region.half), s(region.slack, region.slack, region.slack);
    region.enterLo = p - h - s;
    region.enterHi = p + h + s;
    region.leaveLo = p - h - 2 * s;
    region.leaveHi = p + h + 2 * s;
    if (!region.placed) {
        // Statics built before the region was set (or before it was last released).
        region.placed = true;
        for (ColliderRec* r : colliders)
            if (r->object && !r->body && !r->pending && r->regionSlot == ColliderRec::RegionSlot::None)
                admitStatic(*r);
    }

    // Out: bodies first, so that a floor under a body that stays stays too.
    for (size_t i = 0; i < bodies.size();) {
        BodyRec& b = *bodies[i];
        btVector3 lo, hi;
        if (canPark(b) && (boundsOf(b, lo, hi), leavesRegion(lo, hi))) {
            parkBody(b);  // the last body takes its place in the list
            bodyOrderDirty = true;
            continue;
        }
        ++i;
    }
    for (size_t i = 0; i < region.active.size();) {
        ColliderRec& r = *region.active[i];
        if (leavesRegion(r.lo, r.hi) && !touchesSimulated(&r, nullptr)) {
            parkStatic(r);  // the last one takes its place in the list
            continue;
        }
        ++i;
    }
    for (ColliderRec* r : region.movedStatics) {
        if (r->parked) continue;
        btVector3 lo, hi;
        r->object->getCollisionShape()->getAabb(r->object->getWorldTransform(), lo, hi);
        if (leavesRegion(lo, hi) && !touchesSimulated(r, nullptr)) parkStatic(*r);
    }

    // In: the grid's cells about the focus, then the bodies and moved statics held out.
    cellsOf(region.enterLo, region.enterHi, region.cell).each([&](uint64_t key) {
        auto it = region.grid.find(key);
        if (it == region.grid.end()) return;
        for (ColliderRec* r : it->second) {
            if (!r->parked || r->visit == region.visit) continue;
            r->visit = region.visit;
            if (entersRegion(r->lo, r->hi)) unparkStatic(*r);
        }
    });
    for (size_t i = 0; i < region.parked.size();) {
        BodyRec& b = *region.parked[i];
        if (b.movedOut) boundsOf(b, b.lo, b.hi);
        if (entersRegion(b.lo, b.hi)) {
            unparkBody(b);  // the last held-out body takes its place
            continue;
        }
        ++i;
    }
    for (ColliderRec* r : region.movedStatics) {
        if (!r->parked) continue;
        if (r->movedOut) staticBounds(*r);
        if (entersRegion(r->lo, r->hi)) unparkStatic(*r);
    }

    // A simulated body back in brings back what it was resting on or pressed against.
    for (int round = 0; round < 4; ++round) {
        bool more = false;
        for (const PairState& s : touching) {
            if (!s.held || s.trigger) continue;
            const Collider* ca = s.a.get();
            const Collider* cb = s.b.get();
            if (!ca || !cb || !ca->rec_ || !cb->rec_) continue;
            ColliderRec* x = ca->rec_;
            ColliderRec* y = cb->rec_;
            if (heldOut(*x) == heldOut(*y)) continue;
            if (heldOut(*x)) std::swap(x, y);
            if (!x->body || x->body->motion != Motion::Simulated || x->body->backAt != region.visit) continue;
            if (y->body) {
                unparkBody(*y->body);
            } else {
                unparkStatic(*y);
            }
            more = true;
        }
        if (!more) break;
    }
    if (region.pairsDirty) refreshHeldPairs();
}

void Impl::refreshHeldPairs() {
    region.pairsDirty = false;
    for (PairState& s : touching) {
        const Collider* a = s.a.get();
        const Collider* b = s.b.get();
        const bool held = (a && a->rec_ && heldOut(*a->rec_)) || (b && b->rec_ && heldOut(*b->rec_));
        if (s.held && !held) s.resumed = true;
        s.held = held;
    }
}

bool Impl::simulates(const Collider& c) const {
    const ColliderRec* r = c.rec_;
    if (!r || r->pending) return false;
    if (r->object) return inBullet(r->object.get());
    return r->body && r->body->body && inBullet(r->body->body.get());
}

}  // namespace sr::physics_detail
