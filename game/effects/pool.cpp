#include "game/effects/pool.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/data/type_builder.h"

namespace sr {

namespace {

struct Entry {
    PrefabRef proto;  // held so that the key stays this template's for as long as the entry lives
    Handle<Pool> pool;
    World* world = nullptr;
    bool oneTimeUse = false;
};

// One entry per template ever pooled in this process; it outlives scenes and worlds.
std::unordered_map<const Prefab*, Entry>& pools() {
    static std::unordered_map<const Prefab*, Entry> map;
    return map;
}

}  // namespace

// --- PooledBehaviour ---

void PooledBehaviour::reflect(TypeRegistry& r) {
    TypeBuilder<PooledBehaviour>(r, "PooledBehaviour")
        .field("initialPoolSize", &PooledBehaviour::initialPoolSize)
        .field("OneTimeUse", &PooledBehaviour::OneTimeUse);
}

void PooledBehaviour::PreLoad() {
    if (proto_) Pool::GetPool(world(), proto_);
}

void PooledBehaviour::PreLoad(int Count) {
    if (proto_) Pool::GetPool(world(), proto_, Count);
}

void PooledBehaviour::onDisable() {
    // Going away with its scene is not a give-back.
    if (gameObject().destroyRequested()) return;
    // Switched off through an ancestor: it is to stay off on its own too.
    gameObject().setActive(false);
    if (OnDestroyEvent) OnDestroyEvent();
}

// --- Pool ---

void Pool::reflect(TypeRegistry& r) { TypeBuilder<Pool>(r, "Pool"); }

Pool* Pool::GetPool(World& world, const PrefabRef& proto) { return GetPool(world, proto, -1); }

Pool* Pool::GetPool(World& world, const PrefabRef& proto, int WarmupCount) {
    if (!proto) return nullptr;
    auto& map = pools();
    auto it = map.find(proto.get());
    if (it != map.end()) {
        Pool* live = it->second.pool.get();
        // Gone with an earlier scene (or belonging to another world): forget it.
        if (!live || live->destroyRequested() || it->second.world != &world)
            map.erase(it);
        else
            return live;
    }
    GameObject* holder = world.createObject("Pool-" + proto->name());
    Pool* pool = holder->addComponent<Pool>();
    pool->proto_ = proto;
    map[proto.get()] = Entry{proto, Handle<Pool>(pool), &world, false};
    if (WarmupCount < 0) {
        // The batch is the template's own InitialPoolSize, known once one clone exists.
        pool->grow(1, 0);
        if (pool->batch_ > 1) pool->grow(pool->batch_ - 1, 1);
    } else {
        pool->GrowPool(WarmupCount);
    }
    return pool;
}

void Pool::InitPool() { pools().clear(); }

void Pool::CleanPool() {
    auto& map = pools();
    std::vector<const Prefab*> cleaned;
    for (auto& [key, e] : map) {
        Pool* p = e.pool.get();
        if (!(p ? p->oneTimeUse_ : e.oneTimeUse)) continue;
        Log::debug("Cleaning : " + e.proto->name());
        cleaned.push_back(key);
        if (p) p->Clean();
    }
    for (const Prefab* k : cleaned) map.erase(k);
}

Pool* Pool::entryFor(const PrefabRef& proto) {
    auto it = pools().find(proto.get());
    return it == pools().end() ? nullptr : it->second.pool.get();
}

size_t Pool::entryCount() { return pools().size(); }

std::vector<Pool::Stats> Pool::stats(World& world) {
    std::vector<Stats> out;
    for (auto& [key, e] : pools()) {
        Pool* p = e.pool.get();
        if (!p || e.world != &world || p->destroyRequested()) continue;
        out.push_back({e.proto->name(), p->created_, p->created_ - int(p->count_)});
    }
    std::sort(out.begin(), out.end(), [](const Stats& a, const Stats& b) { return a.templateName < b.templateName; });
    return out;
}

void Pool::GrowPool(int Count) { grow(Count, 0); }

void Pool::grow(int Count, int firstIndex) {
    if (Count < 1 || broken_ || !proto_) return;
    World& w = world();
    // Room for every instance at once, so giving back never has to grow a list during play.
    disabledObjects_.reserve(size_t(created_ + Count));
    if (objects_.size() < size_t(created_ + Count)) {
        // Re-lay the ring from its head into a larger one.
        std::vector<Handle<PooledBehaviour>> ring(size_t(created_ + Count));
        for (size_t i = 0; i < count_; ++i) ring[i] = objects_[(head_ + i) % objects_.size()];
        objects_ = std::move(ring);
        head_ = 0;
    }
    for (int i = 0; i < Count; ++i) {
        GameObject* clone = w.instantiate(*proto_);
        if (!clone) {
            Log::error("Pool-" + proto_->name() + ": the template could not be built");
            broken_ = true;
            return;
        }
        PooledBehaviour* b = clone->getComponent<PooledBehaviour>();
        if (!b) {
            Log::error("Pool-" + proto_->name() + ": the template's root has no pooled behaviour; it cannot be pooled");
            w.destroy(clone);
            broken_ = true;
            return;
        }
        if (created_ == 0) {
            batch_ = b->InitialPoolSize();
            oneTimeUse_ = b->OneTimeUse;
            auto it = pools().find(proto_.get());
            if (it != pools().end() && it->second.pool.get() == this) it->second.oneTimeUse = oneTimeUse_;
        }
        ++created_;
        clone->setName(clone->name() + " " + std::to_string(firstIndex + i));
        b->proto_ = proto_;
        Handle<Pool> self(this);
        Handle<PooledBehaviour> inst(b);
        b->OnDestroyEvent = [self, inst] {
            if (Pool* p = self.get(); p && !p->destroyRequested())
                if (PooledBehaviour* pb = inst.get()) p->AddObjectToAvailable(pb);
        };
        b->ObjectInitiated();
        clone->setActive(false);
    }
}

void Pool::push(PooledBehaviour* instance) {
    if (count_ == objects_.size()) {
        // Only when instances from elsewhere are given back; the ring is sized for its own.
        std::vector<Handle<PooledBehaviour>> ring(objects_.size() * 2 + 1);
        for (size_t i = 0; i < count_; ++i) ring[i] = objects_[(head_ + i) % objects_.size()];
        objects_ = std::move(ring);
        head_ = 0;
    }
    objects_[(head_ + count_) % objects_.size()] = Handle<PooledBehaviour>(instance);
    ++count_;
}

PooledBehaviour* Pool::pop() {
    while (count_ > 0) {
        PooledBehaviour* b = objects_[head_].get();
        objects_[head_] = nullptr;
        head_ = (head_ + 1) % objects_.size();
        --count_;
        // An instance destroyed by someone else is skipped.
        if (b && !b->destroyRequested()) {
            b->queued_ = false;
            return b;
        }
    }
    return nullptr;
}

PooledBehaviour* Pool::take(const std::type_info& wanted, bool (*isA)(PooledBehaviour*)) {
    if (count_ == 0) {
        if (batch_ < 1 && !broken_)
            Log::warn("Pool-" + proto_->name() + ": initialPoolSize " + std::to_string(batch_) +
                      " cannot grow the pool; it grows by one");
        grow(std::max(batch_, 1), 0);
    }
    PooledBehaviour* b = count_ > 0 ? objects_[head_].get() : nullptr;
    if (b && !isA(b)) {
        const TypeInfo* t = world().registry().find(std::type_index(wanted));
        Log::error("Pool-" + proto_->name() + ": its instances are " + b->typeName() + ", not " +
                   (t ? t->name : std::string(wanted.name())));
        return nullptr;
    }
    b = pop();
    if (!b && !broken_) {
        grow(std::max(batch_, 1), 0);
        b = pop();
    }
    return b;
}

void Pool::AddObjectToAvailable(PooledBehaviour* instance) {
    if (instance->queued_) return;
    instance->queued_ = true;
    // Listed once however often it comes back within a frame, so the list stays within its room.
    if (!instance->listed_) {
        instance->listed_ = true;
        disabledObjects_.emplace_back(instance);
    }
    push(instance);
}

void Pool::MakeDisabledObjectsChildren() {
    if (disabledObjects_.empty()) return;
    for (auto& h : disabledObjects_) {
        PooledBehaviour* b = h.get();
        if (!b || b->destroyRequested()) continue;
        b->listed_ = false;
        // Taken and switched on again meanwhile: it stays where its new user put it.
        if (!b->gameObject().activeInHierarchy()) b->transform().setParent(&transform(), false);
    }
    disabledObjects_.clear();
}

void Pool::Clean() {
    for (auto& h : disabledObjects_)
        if (PooledBehaviour* b = h.get()) world().destroy(&b->gameObject());
    disabledObjects_.clear();
    world().destroy(&gameObject());
}

}  // namespace sr
