#pragma once
// The world: every live object, the clocks, input, random, delayed calls, routines, the engine
// systems (physics, animation, rendering) and the scene list. One World is the context that all
// engine code is handed; there is no global instance.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component_index.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/prefab.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"
#include "engine/core/system.h"
#include "engine/core/type_registry.h"
#include "engine/core/value.h"

namespace sr {

class World {
public:
    explicit World(const TypeRegistry& registry);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const TypeRegistry& registry() const { return registry_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    SlotTable& slots() { return *slots_; }

    // --- objects ---
    GameObject* createObject(std::string name, Transform* parent = nullptr);
    GameObject* instantiate(const Prefab& prefab, Transform* parent = nullptr);
    GameObject* instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);
    // Takes effect at the end of the frame; the object keeps working until then.
    void destroy(GameObject* object);
    void destroy(Component* component);
    // The object (a root) survives scene loads.
    void dontDestroyOnLoad(GameObject* object);

    // Finds an active object by name, or by a path "Root/Child/Grandchild" from a root.
    GameObject* find(std::string_view nameOrPath) const;
    // Root objects in creation order.
    std::vector<GameObject*> roots() const;
    const std::vector<std::unique_ptr<GameObject>>& allObjects() const { return objects_; }

    // Every live component of type T (or derived from it), enabled or not, in creation order,
    // without walking the world.
    template <class T>
    ComponentList<T> componentsOfType() const {
        return ComponentList<T>(&index_.all(listed<T>()));
    }
    // The enabled components of type T (onEnable ran and onDisable has not since: enabled, on an
    // active object), in creation order: what per-frame code walks. Components destroyed this
    // frame stay until its end; check destroyRequested() where that matters.
    template <class T>
    ComponentList<T> enabledComponentsOfType() const {
        const size_t slot = listed<T>();
        if (frameDepth_ == 0) index_.tidy();  // inside a frame, the world tidies between phases
        return ComponentList<T>(&index_.enabled(slot));
    }
    // A system's watch on the enabled components of type T (see EnabledWatcher).
    template <class T>
    void watchEnabled(EnabledWatcher* w) {
        index_.watch(listed<T>(), w);
    }
    template <class T>
    void unwatchEnabled(EnabledWatcher* w) {
        index_.unwatch(listed<T>(), w);
    }
    // Whether c is a T, from the per-type lists: no cast.
    template <class T>
    bool isA(const Component* c) const {
        return c && index_.isA(listed<T>(), c);
    }
    template <class T>
    T* as(Component* c) const {
        return isA<T>(c) ? static_cast<T*>(c) : nullptr;
    }
    // GameObject::getComponent<T> without a cast: for per-frame code.
    template <class T>
    T* componentOf(const GameObject& o) const {
        const size_t slot = listed<T>();
        for (auto& c : o.components())
            if (!c->destroyRequested() && index_.isA(slot, c.get())) return static_cast<T*>(c.get());
        return nullptr;
    }
    // The components of type T that are not being destroyed (and, unless asked, are on active
    // objects), as a fresh vector: for code that runs once, not every frame.
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        const ComponentList<T> list = componentsOfType<T>();
        for (size_t i = 0; i < list.size(); ++i) {
            T* t = list[i];
            const Component* c = list.component(i);
            if (c->destroyRequested() || c->gameObject().destroyRequested()) continue;
            if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
            out.push_back(t);
        }
        return out;
    }
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        const ComponentList<T> list = componentsOfType<T>();
        for (size_t i = 0; i < list.size(); ++i) {
            const Component* c = list.component(i);
            if (c->destroyRequested() || c->gameObject().destroyRequested()) continue;
            if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
            return list[i];
        }
        return nullptr;
    }

    // Creation batches: components created inside get awake/onEnable when the outermost batch
    // ends, all together in execution order. Scene loads and prefab instantiation use them.
    void beginCreation();
    void endCreation();
    bool creating() const { return creationDepth_ > 0; }

    // --- scenes ---
    using SceneLoader = std::function<bool(World&, int index)>;
    void setSceneList(std::vector<std::string> paths) { sceneList_ = std::move(paths); }
    const std::vector<std::string>& sceneList() const { return sceneList_; }
    int sceneCount() const { return int(sceneList_.size()); }
    int activeSceneIndex() const { return activeScene_; }
    void setActiveSceneIndex(int i) { activeScene_ = i; }
    void setSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
    // Requests a load; it happens at the end of the frame. Code after the request still runs.
    void loadScene(int index);
    // Loads at once (program start, tools, tests). Called inside a frame, a creation batch or
    // another load, it acts as loadScene: the load waits for the end of the frame (or of the
    // load under way) and this returns true.
    bool loadSceneNow(int index);
    // Loads a scene that is not in the list (a file given on the command line, a test fixture):
    // the old scene goes, then `build` fills the new one inside a creation batch. Deferred like
    // loadSceneNow when called inside a frame, a batch or a load.
    bool loadSceneWith(int index, const std::function<bool(World&)>& build);
    bool sceneLoadPending() const { return pendingLoad_.has_value(); }

    // --- named operations and delayed calls ---
    // Calls a registered operation of the target's type now. Unknown names are logged errors.
    bool callOp(Component& target, const std::string& op, const Value& arg = {});
    // Calls it after `delay` seconds of game time. Returns false for an unknown name.
    bool invoke(Component& target, const std::string& op, float delay, Value arg = {});
    // Cancels pending calls of `op` (all of them when empty) on the target.
    void cancelInvoke(const Component& target, const std::string& op = "");
    bool isInvoking(const Component& target, const std::string& op) const;

    // --- routines ---
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines(const Component& owner);
    bool routineRunning(RoutineId id) const;

    // --- systems ---
    void addSystem(System* system) { systems_.push_back(system); }
    void removeSystem(System* system);
    template <class T>
    T* system() const {
        for (System* s : systems_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // --- layers ---
    void setLayerNames(const std::array<std::string, 32>& names) { layerNames_ = names; }
    const std::string& layerName(int layer) const { return layerNames_[size_t(layer & 31)]; }
    // -1 when no layer has that name.
    int layerIndex(std::string_view name) const;

    // --- frame ---
    // Advances one frame of `realDelta` seconds (see docs/frame-order.md).
    void frame(float realDelta);
    void appPause(bool paused);
    // The end of a run or of the program: every live behaviour hears it once.
    void appQuit();
    bool quitReported() const { return quitReported_; }

    // Internal hooks used by GameObject/Component.
    void componentAttached(Component* c);
    void queueActivation(Component* c);
    void componentEnabled(Component* c);
    // Right after a component's onEnable-ran flag turns on or off (before the callback).
    void componentOn(Component* c);
    void componentOff(Component* c);
    // An enabled component's setFrameCallbacksOn, with what it took before.
    void frameCallbacksChanged(Component* c, unsigned before);
    void objectDeactivated(GameObject* o);

private:
    static void sortByExecutionOrder(std::vector<Handle<Component>>& list);
    static bool runsBefore(const Component* a, const Component* b);
    void fixedStepOnce();
    void runPendingStarts();
    void rebuildBehaviourList();
    template <class F>
    void forEachBehaviour(unsigned callback, F&& f);
    void endOfFrame();
    void processDestroyQueue();
    void destroyComponentsNow(std::vector<Handle<Component>> comps);
    void destroyObjectsNow(const std::vector<Handle<GameObject>>& queued);
    void collectSubtree(GameObject* o, std::vector<GameObject*>& out);
    bool runLoad(int index, const std::function<bool(World&)>& build);
    bool loadBusy() const { return frameDepth_ > 0 || creationDepth_ > 0 || loadingScene_ || destroying_; }

    const TypeRegistry& registry_;
    SlotTable* slots_;
    Clock clock_;
    Input input_;
    Random random_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    mutable ComponentIndex index_;
    void indexType(size_t slot, bool (*matches)(const Component*)) const;
    template <class T>
    size_t listed() const {
        const size_t slot = ComponentIndex::slotOf<T>();
        if (!index_.has(slot)) indexType(slot, [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
        return slot;
    }
    void tidyLists();
    // The frame callbacks c is walked for: what its type overrides, declares and c takes now.
    static unsigned walkedCallbacks(const Component* c, unsigned on);
    void joinWalks(Component* c, unsigned callbacks);
    void leaveWalks(Component* c, unsigned callbacks);
    std::vector<Component*> behaviours_;  // every live component; sorted by execution order, creation order
    bool behavioursDirty_ = false;
    // The enabled components that take each frame callback, by execution order, creation order.
    EnabledList updateList_, fixedUpdateList_, lateUpdateList_;
    bool behaviourListsUntidy_ = false;
    uint64_t nextSeq_ = 1;

    int creationDepth_ = 0;
    std::vector<Handle<Component>> pendingAwake_;
    std::vector<Handle<Component>> awakeBatch_;  // endCreation's batch, kept for its storage
    std::vector<Handle<Component>> pendingStart_;
    std::vector<Handle<Component>> startBatch_;  // runPendingStarts' batch, kept for its storage
    // Handles: an entry may go with an object destroyed earlier in the same pass.
    std::vector<Handle<GameObject>> destroyQueue_;
    std::vector<Handle<Component>> componentDestroyQueue_;

    Scheduler scheduler_{clock_};

    std::vector<System*> systems_;
    std::vector<std::string> sceneList_;
    SceneLoader sceneLoader_;
    int activeScene_ = -1;
    struct PendingLoad {
        int index = -1;
        std::function<bool(World&)> build;  // empty: the scene loader
    };
    std::optional<PendingLoad> pendingLoad_;
    int frameDepth_ = 0;  // inside frame(): loads wait for its end
    bool loadingScene_ = false;
    bool destroying_ = false;
    double accumulator_ = 0.0;
    bool quitReported_ = false;
    std::array<std::string, 32> layerNames_;
};

}  // namespace sr
