// Contacts: after each step the façade reads Bullet's contact manifolds, keeps one entry per
// touching collider pair, and compares with the last step to find what began and what ended.
// Events are delivered after the step, in the order written in docs/physics.md, through handles.

#include <algorithm>

#include "engine/physics/physics_impl.h"

namespace sr::physics_detail {

namespace {

// Packs two collider ids into one key, the first in the high half. Callers pass the lower id
// first, so a pair has one key whichever way Bullet reports it. The second id is then at least 1,
// so the key is never 0, which PairIndex uses for an empty slot.
uint64_t pairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// Uses the velocity recorded for the step, not the current one, which the solver may already have
// changed. A static collider counts as at rest.
glm::vec3 velocityOf(const ColliderRec& r) { return r.body ? r.body->stepVelocity : glm::vec3(0.0f); }

void collectReceivers(GameObject& obj, std::vector<Component*>& out) {
    // Sorting starts here, so receivers gathered by an earlier call stay in front, in their own
    // order.
    const size_t begin = out.size();
    for (auto& c : obj.components()) out.push_back(c.get());
    // Execution order, then the object's own component order (a stable insertion sort: no heap).
    auto order = [](const Component* c) { return c->typeInfo() ? c->typeInfo()->executionOrder : 0; };
    for (size_t i = begin + 1; i < out.size(); ++i) {
        Component* c = out[i];
        size_t j = i;
        // The strict comparison leaves equal orders alone: orders 0, -5, 0 become -5, 0, 0 with
        // the two zeros as they were. A component without type info counts as 0.
        while (j > begin && order(out[j - 1]) > order(c)) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = c;
    }
}

}  // namespace

void PairIndex::reserve(size_t pairs) {
    // Capacity is a power of two, so mask_ can stand in for a modulo, and at least twice the pair
    // count. For 33 pairs, 64 is less than 66, so it grows to 128.
    size_t cap = 64;
    while (cap < pairs * 2) cap <<= 1;
    if (cap <= keys_.size()) return;
    std::vector<uint64_t> oldKeys = std::move(keys_);
    std::vector<int> oldValues = std::move(values_);
    keys_.assign(cap, 0);
    values_.assign(cap, -1);
    mask_ = cap - 1;
    count_ = 0;
    // A slot depends on mask_, so each entry is placed afresh. The new table is already big enough
    // that these inserts cannot trigger another reserve.
    for (size_t i = 0; i < oldKeys.size(); ++i)
        if (oldKeys[i]) insert(oldKeys[i], oldValues[i]);
}

size_t PairIndex::slotOf(uint64_t key) const {
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    return size_t(h >> 20) & mask_;
}

int PairIndex::find(uint64_t key) const {
    if (keys_.empty()) return -1;
    // Linear probing, wrapping at the end. The table is at most half full, so an empty slot always
    // ends the search.
    for (size_t i = slotOf(key);; i = (i + 1) & mask_) {
        if (keys_[i] == key) return values_[i];
        if (keys_[i] == 0) return -1;
    }
}

void PairIndex::insert(uint64_t key, int index) {
    // Also makes the first table, since an empty one has size 0. It must run before slotOf,
    // because growing changes the slots.
    if ((count_ + 1) * 2 > keys_.size()) reserve(count_ + 1);
    size_t i = slotOf(key);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & mask_;
    // Inserting a key that is already there replaces its index and leaves the count alone.
    if (keys_[i] == 0) ++count_;
    keys_[i] = key;
    values_[i] = index;
}

// Changes the index of a key that is present and ignores an absent one. The table must have been
// allocated, as there is no check for an empty one.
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
        // True when the entry's home lies after the hole, going round up to j: a search for it
        // never crosses the hole, so it may stay. With the hole at 5 and an entry at 7, home 6
        // stays but home 5 moves back. The second form handles a range that wraps past the end.
        bool between = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (between) continue;
        keys_[i] = keys_[j];
        values_[i] = values_[j];
        // The moved entry leaves a new hole, and the scan goes on from there until an empty slot.
        i = j;
    }
    keys_[i] = 0;
    values_[i] = -1;
    --count_;
}

void PairIndex::clear() {
    // Values can stay, since they are read only where a key matches.
    std::fill(keys_.begin(), keys_.end(), 0);
    count_ = 0;
}

void Impl::collectContacts(float) {
    // A pair whose stamp equals this number has been seen in this step; the others are candidates
    // for an exit further down.
    ++stamp;
    if (region.pairsDirty) refreshHeldPairs();
    const auto pairAwake = [](const PairState& s) {
        for (const Collider* c : {s.a.get(), s.b.get()}) {
            const ColliderRec* r = c ? c->rec_ : nullptr;
            // A missing collider, record or Bullet object counts as awake, so such a pair is not
            // carried on by the resumed rule.
            if (!r) return true;
            const btCollisionObject* o = r->object ? r->object.get() : r->body ? r->body->body.get() : nullptr;
            if (!o || o->isActive()) return true;
        }
        return false;
    };
    // Events already waiting, such as exits from removePairsOf, stay ahead of this step's and are
    // not sorted with them.
    const size_t stepBegin = pending.size();

    auto addEnter = [&](PairState& s, ColliderRec& a, ColliderRec& b, const btPersistentManifold* m, bool flip) {
        ContactEvent ev;
        ev.kind = s.trigger ? ContactEvent::TriggerEnter : ContactEvent::CollisionEnter;
        ev.key = s.key;
        ev.a = s.a;
        ev.b = s.b;
        ev.relativeVelocity = velocityOf(a) - velocityOf(b);
        // Points are kept as a range of indices into the pool, which stays right when the pool
        // grows or the events are sorted.
        ev.contactBegin = uint32_t(pendingContacts.size());
        if (!s.trigger) {
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                // Bullet's normal points from body1 towards body0.
                btVector3 n = flip ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
                ContactPoint cp;
                cp.point = toGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                cp.normal = toGlm(n);
                cp.separation = p.getDistance();
                pendingContacts.push_back(cp);
            }
        }
        ev.contactCount = uint32_t(pendingContacts.size()) - ev.contactBegin;
        // Lets a further manifold of this pair find the event and add its points.
        s.enterEvent = int(pending.size());
        pending.push_back(ev);
    };
    auto addExit = [&](const PairState& s) {
        ContactEvent ev;
        // Reads the trigger state from the pair, so on a change of state this must run before
        // s.trigger is updated.
        ev.kind = s.trigger ? ContactEvent::TriggerExit : ContactEvent::CollisionExit;
        ev.key = s.key;
        ev.a = s.a;
        ev.b = s.b;
        ev.contactBegin = uint32_t(pendingContacts.size());
        ev.contactCount = 0;
        pending.push_back(ev);
    };

    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btManifoldPoint& p0 = m->getContactPoint(0);
        // The first point's indices decide which colliders the whole manifold is credited to.
        ColliderRec* a = colliderOf(m->getBody0(), p0.m_index0);
        ColliderRec* b = colliderOf(m->getBody1(), p0.m_index1);
        if (!a || !b || a == b) continue;
        const bool flip = a->id > b->id;
        // The lower id becomes a. For ids 7 and 3, a is 3 and b is 7, and the flipped normals
        // still point towards a.
        if (flip) std::swap(a, b);
        const uint64_t key = pairKey(a->id, b->id);
        const bool trigger = a->trigger || b->trigger;
        const int idx = pairIndex.find(key);
        if (idx >= 0) {
            PairState& s = touching[size_t(idx)];
            if (s.stamp == stamp) {
                // A second manifold of the same pair: its points join a fresh enter's list.
                if (!trigger && s.enterEvent >= 0 && size_t(s.enterEvent) == pending.size() - 1) {
                    ContactEvent& ev = pending.back();
                    for (int j = 0; j < m->getNumContacts(); ++j) {
                        const btManifoldPoint& p = m->getContactPoint(j);
                        ContactPoint cp;
                        cp.point = toGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                        cp.normal = toGlm(flip ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
                        cp.separation = p.getDistance();
                        pendingContacts.push_back(cp);
                    }
                    ev.contactCount = uint32_t(pendingContacts.size()) - ev.contactBegin;
                }
                continue;
            }
            s.stamp = stamp;
            // An index left from an earlier step no longer refers to this pair's event.
            s.enterEvent = -1;
            // Bullet has reported the pair again, so from now on a missing manifold ends it
            // normally.
            s.resumed = false;
            if (s.trigger != trigger) {
                // The collider became (or stopped being) a trigger while touching.
                addExit(s);
                s.trigger = trigger;
                addEnter(s, *a, *b, m, flip);
            }
            continue;
        }
        PairState s;
        s.key = key;
        s.stamp = stamp;
        s.trigger = trigger;
        s.a = a->handle;
        s.b = b->handle;
        // Taken before the push, so the size is the index the pair is about to get.
        pairIndex.insert(key, int(touching.size()));
        touching.push_back(s);
        // Uses the stored element rather than the local s, so that enterEvent is written where a
        // second manifold will look for it.
        addEnter(touching.back(), *a, *b, m, flip);
    }
    for (size_t i = 0; i < touching.size();) {
        PairState& s = touching[i];
        // Held out by the active region, or back and not yet looked at by Bullet (neither side
        // awake): carried on as it was.
        if (s.stamp == stamp || s.held || (s.resumed && !pairAwake(s))) {
            s.stamp = stamp;
            ++i;
            continue;
        }
        // The exit copies key and handles from the pair, so it has to be queued before the slot is
        // overwritten.
        addExit(touching[i]);
        pairIndex.erase(touching[i].key);
        if (i + 1 != touching.size()) {
            // The last pair fills the gap and its index entry follows it. i stays put, so the
            // moved pair is checked next: removing 1 of 0 to 4 puts pair 4 in slot 1.
            touching[i] = std::move(touching.back());
            pairIndex.update(touching[i].key, int(i));
        }
        touching.pop_back();
    }
    // This step's events: trigger exits, trigger enters, collision exits, collision enters, each
    // in pair order (the ids of the two colliders, in the order they joined the simulation).
    std::sort(pending.begin() + std::ptrdiff_t(stepBegin), pending.end(), [](const ContactEvent& x, const ContactEvent& y) {
        // Relies on the kinds being declared in the order given above. With the lower id in the
        // high half, pair (1, 9) comes before (2, 3).
        return x.kind != y.kind ? x.kind < y.kind : x.key < y.key;
    });
}

void Impl::removePairsOf(ColliderRec& r) {
    for (size_t i = 0; i < touching.size();) {
        const PairState& s = touching[i];
        // Matches either half of the key, so it works from ids alone even if a collider handle no
        // longer resolves.
        if (uint32_t(s.key >> 32) != r.id && uint32_t(s.key) != r.id) {
            ++i;
            continue;
        }
        ContactEvent ev;
        ev.kind = s.trigger ? ContactEvent::TriggerExit : ContactEvent::CollisionExit;
        ev.key = s.key;
        ev.a = s.a;
        ev.b = s.b;
        ev.contactBegin = uint32_t(pendingContacts.size());
        // Only queued here. Delivery waits for dispatch, or for its next round when a callback
        // caused the removal.
        pending.push_back(ev);
        pairIndex.erase(s.key);
        if (i + 1 != touching.size()) {
            touching[i] = std::move(touching.back());
            pairIndex.update(touching[i].key, int(i));
        }
        touching.pop_back();
    }
}

void Impl::dispatch() {
    // A nested call from a callback returns at once; the outer loop picks up whatever was queued.
    // This also protects receivers and scratch, which are shared by all deliveries.
    if (dispatching) return;
    dispatching = true;
    // Exits caused by callbacks (a collider disabled or its object deactivated) are queued and
    // delivered in a further round, after the events of the snapshot being walked.
    for (int round = 0; round < 8 && !pending.empty(); ++round) {
        // Callbacks can append to pending while the snapshot is walked. The contact pool is
        // swapped along with it, because the events index into it.
        snapshot.swap(pending);
        snapshotContacts.swap(pendingContacts);
        pending.clear();
        pendingContacts.clear();
        for (const ContactEvent& ev : snapshot) deliver(ev, snapshotContacts);
        snapshot.clear();
        snapshotContacts.clear();
    }
    dispatching = false;
}

void Impl::deliver(const ContactEvent& ev, const std::vector<ContactPoint>& pool) {
    Collider* a = ev.a.get();
    Collider* b = ev.b.get();
    // Something destroyed is skipped: a pair whose collider was destroyed ends without an exit.
    if (!a || !b || a->destroyRequested() || b->destroyRequested()) return;
    // The lower id's side hears first. Normals and relative velocity are stored from its point of
    // view, so the second call flips them.
    deliverSide(*a, *b, ev, pool, false);
    deliverSide(*b, *a, ev, pool, true);
}

void Impl::deliverSide(Collider& self, Collider& other, const ContactEvent& ev, const std::vector<ContactPoint>& pool,
                       bool flip) {
    receivers.clear();
    GameObject& obj = self.gameObject();
    collectReceivers(obj, receivers);
    // The collider's own object comes first, then the object holding its body. The test keeps a
    // body on the same object from being told twice.
    if (RigidBody* rb = self.attachedRigidBody(); rb && &rb->gameObject() != &obj)
        collectReceivers(rb->gameObject(), receivers);
    const bool collision = ev.kind == ContactEvent::CollisionEnter || ev.kind == ContactEvent::CollisionExit;
    if (collision) {
        scratch.collider = &other;
        scratch.gameObject = &other.gameObject();
        scratch.rigidBody = other.attachedRigidBody();
        // The list is reused between deliveries. An exit has a count of 0, so it is left empty.
        scratch.contacts.clear();
        for (uint32_t j = 0; j < ev.contactCount; ++j) {
            ContactPoint cp = pool[ev.contactBegin + j];
            if (flip) cp.normal = -cp.normal;
            scratch.contacts.push_back(cp);
        }
        // If a moves at (3, 0, 0) and b rests, a's side is given (3, 0, 0) and b's side (-3, 0,
        // 0).
        scratch.relativeVelocity = flip ? -ev.relativeVelocity : ev.relativeVelocity;
    }
    for (size_t i = 0; i < receivers.size(); ++i) {
        Component* c = receivers[i];
        // Checked just before each call, since an earlier receiver's callback may have disabled
        // this one or asked for its destruction.
        if (!c->awoken() || c->destroyRequested() || !c->isActiveAndEnabled()) continue;
        // Once a callback has asked for the other collider to be destroyed, the remaining
        // receivers on this side are not told.
        if (other.destroyRequested()) return;
        switch (ev.kind) {
            case ContactEvent::TriggerEnter: c->onTriggerEnter(other); break;
            case ContactEvent::TriggerExit: c->onTriggerExit(other); break;
            case ContactEvent::CollisionEnter: c->onCollisionEnter(scratch); break;
            case ContactEvent::CollisionExit: c->onCollisionExit(scratch); break;
        }
    }
}

}  // namespace sr::physics_detail
