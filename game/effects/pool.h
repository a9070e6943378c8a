#pragma once
// Object pools for short-lived objects that appear again and again during play (effect bursts,
// flying icons). A pool per template clones instances in batches, parks them under its own
// object and hands them out oldest first; switching an instance off gives it back. Pools are
// found through one process-wide map keyed by template. A pool's object lives in the scene that
// was current when it was made and dies with it; the map entry stays and is replaced by a fresh
// pool the first time the template is asked for again.
//
// Game code holds a template as a `Pooled<T>` field (the template's root carries T, a
// PooledBehaviour) and takes from it with `Get`, or `Play` for a ParticlePool.

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "engine/data/field_codec.h"

namespace sr {

class Pool;
class TypeRegistry;

class IPooledObject {
public:
    virtual ~IPooledObject() = default;
    virtual void PreLoad() = 0;
};

// Base of every pooled behaviour. An instance cloned by a pool goes back to it whenever it stops
// being active, whether it was switched off itself or through an ancestor.
class PooledBehaviour : public Component, public IPooledObject {
public:
    // Templates whose pools CleanPool dismantles.
    bool OneTimeUse = false;
    // Set by the pool on every instance it clones: calling it gives the instance back.
    std::function<void()> OnDestroyEvent;

    // How many instances a new pool of this template starts with, and the batch it grows by
    // when it runs dry.
    int InitialPoolSize() const { return initialPoolSize; }

    // Called once on each new instance right after the pool cloned, named and hooked it.
    virtual void ObjectInitiated() {}
    // Makes sure the pool of this instance's template exists (with Count instances if new).
    void PreLoad() override;
    virtual void PreLoad(int Count);
    // The template this instance was cloned from; empty for an object placed by hand.
    const PrefabRef& proto() const { return proto_; }

    void onDisable() override;

    static void reflect(TypeRegistry& registry);

protected:
    int initialPoolSize = 1;

private:
    friend class Pool;
    PrefabRef proto_;
    bool queued_ = false;  // waiting in its pool's queue: a second give-back must not queue it again
    bool listed_ = false;  // in its pool's list of instances to park at the next frame
};

// The pool of one template, on a scene object of its own named "Pool-" + the template's name.
class Pool : public Component {
public:
    // The live pool for this template in `world`, made (and grown by the template's
    // InitialPoolSize, or by WarmupCount) if there is none. An entry whose pool went with an
    // earlier scene is dropped first.
    static Pool* GetPool(World& world, const PrefabRef& proto);
    static Pool* GetPool(World& world, const PrefabRef& proto, int WarmupCount);
    // Forgets every pool.
    static void InitPool();
    // Dismantles every pool whose template is marked OneTimeUse and forgets it.
    static void CleanPool();

    // Clones Count new instances into the queue (none when Count < 1).
    void GrowPool(int Count);
    // Takes the next instance, growing the pool when the queue is empty. Null (with an error in
    // the log) when the template's root is not a T or cannot be built.
    template <class T>
    T* Get() {
        PooledBehaviour* b = take(typeid(T), [](PooledBehaviour* p) { return dynamic_cast<T*>(p) != nullptr; });
        return static_cast<T*>(b);
    }

    const PrefabRef& proto() const { return proto_; }
    // Instances cloned so far, and how many wait in the queue.
    int created() const { return created_; }
    int available() const { return int(count_); }

    void update() override { MakeDisabledObjectsChildren(); }
    unsigned frameCallbacks() const override { return kUpdate; }

    static void reflect(TypeRegistry& registry);

    // What the run report shows: every live pool of `world`, by template name.
    struct Stats {
        std::string templateName;
        int created = 0;
        int inUse = 0;
    };
    static std::vector<Stats> stats(World& world);
    // The map entry for a template (null when it has none); for tests and tools.
    static Pool* entryFor(const PrefabRef& proto);
    static size_t entryCount();

private:
    PooledBehaviour* take(const std::type_info& wanted, bool (*isA)(PooledBehaviour*));
    void grow(int Count, int firstIndex);
    void AddObjectToAvailable(PooledBehaviour* instance);
    void MakeDisabledObjectsChildren();
    void Clean();
    void push(PooledBehaviour* instance);
    PooledBehaviour* pop();

    PrefabRef proto_;
    // FIFO queue of available instances, a ring that never shrinks: taking and giving back
    // during play allocate nothing.
    std::vector<Handle<PooledBehaviour>> objects_;
    size_t head_ = 0;
    size_t count_ = 0;
    std::vector<Handle<PooledBehaviour>> disabledObjects_;
    int created_ = 0;
    int batch_ = 1;  // the template's InitialPoolSize, learnt from its first clone
    bool oneTimeUse_ = false;
    bool broken_ = false;  // the template cannot be pooled; said once in the log
};

// A template held by game code whose root carries the pooled behaviour T.
template <class T>
class Pooled {
public:
    Pooled() = default;
    Pooled(World& world, PrefabRef proto) : world_(&world), proto_(std::move(proto)) {}

    explicit operator bool() const { return world_ && proto_; }
    const PrefabRef& proto() const { return proto_; }
    World* world() const { return world_; }

    Pool* pool() const { return *this ? Pool::GetPool(*world_, proto_) : nullptr; }
    void PreLoad() const { (void)pool(); }
    void PreLoad(int Count) const {
        if (*this) Pool::GetPool(*world_, proto_, Count);
    }

    // Takes an instance; activates it when `enable`.
    T* Get(bool enable) const {
        T* t = take();
        if (t && enable) t->gameObject().setActive(true);
        return t;
    }
    // Takes an instance, activates it and puts it under `parent` keeping its local values; with
    // `resetTransform` it then sits at the parent's origin, unrotated (scale untouched).
    T* Get(Transform* parent, bool resetTransform) const {
        T* t = take();
        if (!t) return nullptr;
        t->gameObject().setActive(true);
        Transform& tr = t->transform();
        tr.setParent(parent, false);
        if (resetTransform) {
            tr.setLocalPosition(glm::vec3(0.0f));
            tr.setLocalRotation(glm::quat(1, 0, 0, 0));
        }
        return t;
    }
    T* Get(Transform* parent, const glm::vec3& relativePosition, const glm::quat& relativeRotation, bool enable) const {
        T* t = take();
        if (!t) return nullptr;
        if (enable) t->gameObject().setActive(true);
        Transform& tr = t->transform();
        tr.setParent(parent, false);
        tr.setLocalPosition(relativePosition);
        tr.setLocalRotation(relativeRotation);
        return t;
    }

    // For a ParticlePool template: plays one pooled instance of the effect at `pos`.
    template <class U = T>
    U* Play(const glm::vec3& pos, float size, bool Auto) const {
        return U::Play(*this, pos, size, Auto);
    }

private:
    T* take() const {
        Pool* p = pool();
        return p ? p->template Get<T>() : nullptr;
    }
    World* world_ = nullptr;
    PrefabRef proto_;
};

// Written as the template's name; the reference belongs to the world it was loaded into.
template <class T>
struct FieldCodec<Pooled<T>> {
    static std::string name() { return "template name"; }
    static bool read(JsonIn j, Pooled<T>& v, LoadContext& ctx, std::string& err) {
        PrefabRef p;
        if (!FieldCodec<PrefabRef>::read(j, p, ctx, err)) return false;
        if (!p || !ctx.world()) {
            v = Pooled<T>();
            return true;
        }
        v = Pooled<T>(*ctx.world(), std::move(p));
        return true;
    }
    static void write(const Pooled<T>& v, JsonOut j) { FieldCodec<PrefabRef>::write(v.proto(), j); }
};

}  // namespace sr
