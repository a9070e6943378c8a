#include "engine/core/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace sr {

namespace {
int orderOf(const Component* c) {
    return c->typeInfo() ? c->typeInfo()->executionOrder : 0;
}
}  // namespace

// Execution order, then creation order; handles that went empty sort first and are skipped.
void World::sortByExecutionOrder(std::vector<Handle<Component>>& list) {
    // Creation numbers are unique, so a plain sort keeps the order stable (and needs no buffer).
    std::sort(list.begin(), list.end(), [](const Handle<Component>& a, const Handle<Component>& b) {
        Component* ca = a.get();
        Component* cb = b.get();
        if (!ca || !cb) return cb != nullptr && ca == nullptr;
        int oa = orderOf(ca), ob = orderOf(cb);
        if (oa != ob) return oa < ob;
        return ca->creationSeq_ < cb->creationSeq_;
    });
}

World::World(const TypeRegistry& registry)
    : registry_(registry),
      slots_(SlotTable::acquireTable()),
      updateList_(runsBefore),
      fixedUpdateList_(runsBefore),
      lateUpdateList_(runsBefore) {
    layerNames_[0] = "Default";
    // Room for a panel's worth of components switching on during play, where the lists have not
    // yet grown to a scene load's size.
    for (auto* l : {&pendingAwake_, &awakeBatch_, &pendingStart_, &startBatch_}) l->reserve(256);
}

World::~World() {
    // Systems that keep their own records of components let go of them while they still exist.
    index_.gone();
    // Routines first: their frames may hold handles into objects.
    scheduler_.clear();
    objects_.clear();
    SlotTable::retireTable(slots_);
}

// --- objects ---

void World::indexType(size_t slot, bool (*matches)(const Component*)) const {
    // Once per type and world: every component there is, in creation order.
    std::vector<Component*> all;
    for (auto& o : objects_)
        for (auto& c : o->components()) all.push_back(c.get());
    std::sort(all.begin(), all.end(), [](const Component* a, const Component* b) { return a->creationSeq_ < b->creationSeq_; });
    index_.make(slot, matches, all);
}

void World::tidyLists() {
    index_.tidy();
    if (!behaviourListsUntidy_) return;
    for (EnabledList* l : {&updateList_, &fixedUpdateList_, &lateUpdateList_})
        if (l->untidy()) l->tidy();
    behaviourListsUntidy_ = false;
}

GameObject* World::createObject(std::string name, Transform* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    objects_.push_back(std::move(obj));
    if (parent) raw->transform().setParent(parent, false);
    return raw;
}

GameObject* World::instantiate(const Prefab& prefab, Transform* parent) {
    beginCreation();
    GameObject* root = prefab.build(*this, parent);
    endCreation();
    return root;
}

GameObject* World::instantiate(const Prefab& prefab, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent) {
    beginCreation();
    GameObject* root = prefab.build(*this, parent);
    if (root) root->transform().setPositionAndRotation(position, rotation);
    endCreation();
    return root;
}

void World::destroy(GameObject* object) {
    if (!object || object->destroyRequested()) return;
    std::vector<GameObject*> sub;
    collectSubtree(object, sub);
    for (GameObject* o : sub) {
        o->destroyRequested_ = true;
        for (auto& c : o->components_) c->destroyRequested_ = true;
    }
    destroyQueue_.emplace_back(object);
}

void World::destroy(Component* component) {
    if (!component || component->destroyRequested()) return;
    component->destroyRequested_ = true;
    componentDestroyQueue_.emplace_back(component);
}

void World::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform* root = object->transform().root();
    root->gameObject().persistent_ = true;
}

GameObject* World::find(std::string_view nameOrPath) const {
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        for (auto& o : objects_) {
            if (o->transform().parent() || o->destroyRequested() || o->name() != first) continue;
            if (Transform* t = o->transform().find(nameOrPath.substr(slash + 1)))
                if (t->gameObject().activeInHierarchy()) return &t->gameObject();
        }
        return nullptr;
    }
    for (auto& o : objects_)
        if (!o->destroyRequested() && o->name() == nameOrPath && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->destroyRequested()) out.push_back(o.get());
    return out;
}

void World::collectSubtree(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (Transform* c : o->transform().children()) collectSubtree(&c->gameObject(), out);
}

// --- creation and activation ---

void World::beginCreation() { ++creationDepth_; }

void World::endCreation() {
    if (--creationDepth_ > 0) return;
    // Hold the batch open while callbacks run, so objects they create join the walk below.
    ++creationDepth_;
    // Batches swap with the pending list instead of taking it, so neither loses its storage;
    // a nested end (depth above 0 here) returns at once and cannot reach the batch in use.
    std::vector<Handle<Component>>& batch = awakeBatch_;
    while (!pendingAwake_.empty()) {
        std::swap(batch, pendingAwake_);
        pendingAwake_.clear();
        sortByExecutionOrder(batch);
        for (auto& h : batch) {
            Component* c = h.get();
            if (!c || c->destroyRequested() || !c->owner_->activeInHierarchy()) continue;
            if (!c->awoken_) {
                c->awoken_ = true;
                c->awake();
            }
            if (c->enabled_ && !c->enableCalled_ && !c->destroyRequested() &&
                c->owner_->activeInHierarchy()) {
                c->enableCalled_ = true;
                componentOn(c);
                c->onEnable();
                componentEnabled(c);
            }
        }
    }
    batch.clear();
    --creationDepth_;
}

void World::componentAttached(Component* c) {
    c->creationSeq_ = nextSeq_++;
    behaviours_.push_back(c);
    index_.added(c);
    behavioursDirty_ = true;
    if (c->owner_->activeInHierarchy()) queueActivation(c);
}

void World::queueActivation(Component* c) {
    if (creationDepth_ > 0) {
        pendingAwake_.push_back(c);
        return;
    }
    beginCreation();
    pendingAwake_.push_back(c);
    endCreation();
}

void World::componentEnabled(Component* c) {
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStart_.push_back(c);
    }
}


unsigned World::walkedCallbacks(const Component* c, unsigned on) {
    const unsigned overridden = c->typeInfo() ? c->typeInfo()->frameCallbacks : ~0u;
    return c->frameCallbacks() & overridden & on;
}

void World::joinWalks(Component* c, unsigned cb) {
    if (cb & Component::kUpdate) updateList_.add(c);
    if (cb & Component::kFixedUpdate) fixedUpdateList_.add(c);
    if (cb & Component::kLateUpdate) lateUpdateList_.add(c);
    behaviourListsUntidy_ = behaviourListsUntidy_ || (cb != 0);
}

void World::leaveWalks(Component* c, unsigned cb) {
    if (cb & Component::kUpdate) updateList_.remove(c);
    if (cb & Component::kFixedUpdate) fixedUpdateList_.remove(c);
    if (cb & Component::kLateUpdate) lateUpdateList_.remove(c);
    behaviourListsUntidy_ = behaviourListsUntidy_ || (cb != 0);
}

void World::componentOn(Component* c) {
    index_.enabled(c);
    joinWalks(c, walkedCallbacks(c, c->callbacksOn_));
}

void World::componentOff(Component* c) {
    index_.disabled(c);
    leaveWalks(c, walkedCallbacks(c, c->callbacksOn_));
}

void World::frameCallbacksChanged(Component* c, unsigned before) {
    const unsigned was = walkedCallbacks(c, before), now = walkedCallbacks(c, c->callbacksOn_);
    leaveWalks(c, was & ~now);
    joinWalks(c, now & ~was);
}

void World::objectDeactivated(GameObject* o) {
    scheduler_.objectDeactivated(o);
}

void World::runPendingStarts() {
    // Starts can create objects whose starts must also run before their first update. Batches
    // swap with the pending list, so neither loses its storage (the batch is borrowed from the
    // world; a nested call would find it empty and grow its own).
    std::vector<Handle<Component>> batch;
    batch.swap(startBatch_);
    for (int guard = 0; guard < 64 && !pendingStart_.empty(); ++guard) {
        std::swap(batch, pendingStart_);
        pendingStart_.clear();
        sortByExecutionOrder(batch);
        for (auto& h : batch) {
            Component* c = h.get();
            if (!c) continue;
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->start();
        }
    }
    batch.clear();
    startBatch_.swap(batch);
}

void World::rebuildBehaviourList() {
    std::stable_sort(behaviours_.begin(), behaviours_.end(), [](const Component* a, const Component* b) {
        int oa = orderOf(a), ob = orderOf(b);
        if (oa != ob) return oa < ob;
        return a->creationSeq_ < b->creationSeq_;
    });
    behavioursDirty_ = false;
}

template <class F>
void World::forEachBehaviour(unsigned callback, F&& f) {
    tidyLists();
    const EnabledList& list = callback == Component::kUpdate        ? updateList_
                              : callback == Component::kFixedUpdate ? fixedUpdateList_
                                                                    : lateUpdateList_;
    // Only the enabled components that take this callback. Components switched on during the
    // walk are appended and wait for the next walk, those switched off leave a hole; nothing is
    // freed before the end of the frame, so the pointers stay valid.
    const std::vector<Component*>& items = list.items();
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        if (!c || !c->started_) continue;
        f(c);
    }
}

// --- scenes ---

void World::loadScene(int index) {
    if (index < 0 || index >= sceneCount()) {
        Log::error("loadScene: no scene " + std::to_string(index) + " in the scene list of " +
                   std::to_string(sceneCount()));
        return;
    }
    pendingLoad_ = PendingLoad{index, {}};
}

bool World::loadSceneNow(int index) {
    if (index < 0 || index >= sceneCount()) {
        Log::error("loadScene: no scene " + std::to_string(index) + " in the scene list of " +
                   std::to_string(sceneCount()));
        return false;
    }
    if (loadBusy()) {
        // Destroying the scene under a walk, a batch or a load would free what is running.
        pendingLoad_ = PendingLoad{index, {}};
        return true;
    }
    return runLoad(index, {});
}

bool World::loadSceneWith(int index, const std::function<bool(World&)>& build) {
    if (loadBusy()) {
        pendingLoad_ = PendingLoad{index, build};
        return true;
    }
    return runLoad(index, build);
}

bool World::runLoad(int index, const std::function<bool(World&)>& build) {
    loadingScene_ = true;
    for (System* s : systems_) s->sceneUnloading(*this);
    for (GameObject* root : roots())
        if (!root->persistent()) destroy(root);
    processDestroyQueue();
    activeScene_ = index;
    beginCreation();
    bool ok = build ? build(*this) : (sceneLoader_ ? sceneLoader_(*this, index) : true);
    endCreation();
    for (System* s : systems_) s->sceneLoaded(*this);
    loadingScene_ = false;
    return ok;
}

// --- named operations ---

bool World::callOp(Component& target, const std::string& op, const Value& arg) {
    const OpInfo* info = target.typeInfo() ? target.typeInfo()->findOp(op) : nullptr;
    if (!info) {
        Log::error("unknown operation '" + op + "' on " + target.typeName() + " of '" +
                   target.gameObject().name() + "'");
        return false;
    }
    info->call(target, arg);
    return true;
}

bool World::invoke(Component& target, const std::string& op, float delay, Value arg) {
    const OpInfo* info = target.typeInfo() ? target.typeInfo()->findOp(op) : nullptr;
    if (!info) {
        Log::error("invoke: unknown operation '" + op + "' on " + target.typeName() + " of '" +
                   target.gameObject().name() + "'");
        return false;
    }
    double now = clock_.inFixedStep ? clock_.fixedTime : clock_.time;
    scheduler_.invoke(target, info, now + double(std::max(0.0f, delay)), std::move(arg));
    return true;
}

void World::cancelInvoke(const Component& target, const std::string& op) { scheduler_.cancelInvoke(target, op); }

bool World::isInvoking(const Component& target, const std::string& op) const {
    return scheduler_.isInvoking(target, op);
}

// --- routines ---

RoutineId World::startRoutine(Component& owner, Routine routine) {
    return scheduler_.startRoutine(owner, std::move(routine));
}

void World::stopRoutine(RoutineId id) { scheduler_.stopRoutine(id); }

void World::stopAllRoutines(const Component& owner) { scheduler_.stopAllRoutines(owner); }

bool World::routineRunning(RoutineId id) const { return scheduler_.routineRunning(id); }

// --- frame ---

int World::layerIndex(std::string_view name) const {
    for (int i = 0; i < 32; ++i)
        if (layerNames_[size_t(i)] == name && !name.empty()) return i;
    return -1;
}

void World::removeSystem(System* system) { std::erase(systems_, system); }

void World::fixedStepOnce() {
    clock_.inFixedStep = true;
    clock_.fixedTime += clock_.fixedDeltaTime;
    runPendingStarts();
    forEachBehaviour(Component::kFixedUpdate, [](Component* c) { c->fixedUpdate(); });
    tidyLists();
    for (System* s : systems_) s->fixedStep(*this, clock_.fixedDeltaTime);
    scheduler_.resumeRoutines(WaitKind::NextFixedStep);
    clock_.inFixedStep = false;
}

void World::frame(float realDelta) {
    ++frameDepth_;
    input_.beginFrame();
    clock_.unscaledDeltaTime = std::clamp(realDelta, 0.0f, clock_.maximumDeltaTime);
    clock_.deltaTime = clock_.unscaledDeltaTime * clock_.timeScale;
    clock_.unscaledTime += clock_.unscaledDeltaTime;
    clock_.time += clock_.deltaTime;

    // Fixed steps: as many as the scaled time calls for, at most maxFixedStepsPerFrame.
    accumulator_ += clock_.deltaTime;
    int steps = 0;
    const double step = clock_.fixedDeltaTime;
    while (step > 0 && accumulator_ + 1e-7 >= step && steps < clock_.maxFixedStepsPerFrame) {
        fixedStepOnce();
        accumulator_ -= step;
        ++steps;
    }
    if (accumulator_ >= step) accumulator_ = 0.0;  // drop what a stalled frame could not catch up
    if (accumulator_ < 0) accumulator_ = 0.0;

    runPendingStarts();
    forEachBehaviour(Component::kUpdate, [](Component* c) { c->update(); });
    scheduler_.resumeRoutines(WaitKind::NextFrame);
    scheduler_.resumeRoutines(WaitKind::Seconds);
    scheduler_.resumeRoutines(WaitKind::RealSeconds);
    scheduler_.runDueCalls(clock_.time + 1e-5);  // frame times are floats: allow their rounding
    tidyLists();
    for (System* s : systems_) s->animate(*this, clock_.deltaTime);
    forEachBehaviour(Component::kLateUpdate, [](Component* c) { c->lateUpdate(); });
    tidyLists();
    for (System* s : systems_) s->render(*this);
    --frameDepth_;
    endOfFrame();
    ++clock_.frameCount;
}

void World::endOfFrame() {
    processDestroyQueue();
    if (pendingLoad_ && !loadBusy()) {
        PendingLoad load = std::move(*pendingLoad_);
        pendingLoad_.reset();
        // A load requested while this one is built (awake of the new scene) waits for the end
        // of the next frame.
        runLoad(load.index, load.build);
    }
}

void World::processDestroyQueue() {
    if (destroying_) return;  // onDestroy destroying more: the loop below picks it up
    destroying_ = true;
    // Destroying can queue more (onDestroy may destroy other objects): loop until quiet.
    for (int guard = 0; guard < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++guard) {
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        destroyComponentsNow(std::move(comps));
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        destroyObjectsNow(objs);
    }
    destroying_ = false;
}

void World::destroyComponentsNow(std::vector<Handle<Component>> comps) {
    for (auto& h : comps) {
        Component* c = h.get();
        if (!c) continue;
        GameObject* o = c->owner_;
        if (o->destroyRequested()) continue;  // goes with its object below
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            componentOff(c);
            c->onDisable();
        }
        if (c->awoken_ && !c->destroyCalled_) {
            c->destroyCalled_ = true;
            c->onDestroy();
        }
        if (c->enableCalled_) componentOff(c);  // onDestroy switched it back on
        cancelInvoke(*c);
        stopAllRoutines(*c);
        std::erase(behaviours_, c);
        index_.removed(c);
        std::erase_if(o->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
}

void World::destroyObjectsNow(const std::vector<Handle<GameObject>>& queued) {
    // Every object that goes in this pass, gathered once: each queued object with its subtree.
    // Callbacks below may hang new children or components on a dying object; they go with it,
    // so the gathering and the callbacks repeat until nothing new turns up.
    std::vector<GameObject*> dying;
    std::vector<GameObject*> tops;
    for (auto& h : queued)
        if (GameObject* o = h.get(); o && !o->dying_) tops.push_back(o);
    std::vector<GameObject*> sub;
    std::vector<Component*> comps;
    for (int round = 0;; ++round) {
        for (GameObject* top : tops) {
            if (top->dying_ && round == 0) continue;  // inside an earlier top's subtree
            sub.clear();
            collectSubtree(top, sub);
            for (GameObject* o : sub) {
                if (o->dying_) continue;
                o->dying_ = true;
                o->destroyRequested_ = true;
                dying.push_back(o);
            }
        }
        // Components that still need their last callbacks (a snapshot: callbacks may add more).
        comps.clear();
        for (GameObject* o : dying)
            for (auto& c : o->components_) {
                c->destroyRequested_ = true;
                if (c->enableCalled_ || (c->awoken_ && !c->destroyCalled_)) comps.push_back(c.get());
            }
        if (comps.empty()) break;
        if (round == 8) {
            Log::error("destroy: callbacks keep adding to objects that are being destroyed; the rest go without onDestroy");
            break;
        }
        for (Component* c : comps)
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->onDisable();
            }
        for (Component* c : comps)
            if (c->awoken_ && !c->destroyCalled_) {
                c->destroyCalled_ = true;
                c->onDestroy();
            }
    }
    if (dying.empty()) return;

    // Calls and routines of what goes are cancelled; nothing of it is walked again.
    scheduler_.cancelOwnedBy([](const Component& c) { return c.owner_->dying_; });
    std::erase_if(behaviours_, [](Component* c) { return c->owner_->dying_; });
    // Their onDisable ran above without leaving the enabled lists one by one: one pass here.
    index_.removeIf([](Component* c) { return c->owner_->dying_; });
    for (EnabledList* l : {&updateList_, &fixedUpdateList_, &lateUpdateList_})
        l->removeIf([](Component* c) { return c->owner_->dying_; });
    // A dying object under a parent that stays leaves it.
    for (GameObject* o : dying) {
        Transform* p = o->transform().parent();
        if (p && !p->gameObject().dying_) o->transform().setParent(nullptr, false);
    }
    std::vector<std::unique_ptr<GameObject>> freed;
    freed.reserve(dying.size());
    std::erase_if(objects_, [&](std::unique_ptr<GameObject>& o) {
        if (!o->dying_) return false;
        freed.push_back(std::move(o));
        return true;
    });
    scheduler_.flushCompletedRoutines();
    // Later objects first (children are usually created after their parents).
    for (auto it = freed.rbegin(); it != freed.rend(); ++it) it->reset();
}

bool World::runsBefore(const Component* a, const Component* b) {
    const int oa = orderOf(a), ob = orderOf(b);
    if (oa != ob) return oa < ob;
    return a->creationSeq_ < b->creationSeq_;
}

void World::appPause(bool paused) {
    if (behavioursDirty_) rebuildBehaviourList();
    auto list = behaviours_;
    for (Component* c : list)
        if (c->awoken_ && c->isActiveAndEnabled()) c->onAppPause(paused);
}

void World::appQuit() {
    if (quitReported_) return;
    quitReported_ = true;
    if (behavioursDirty_) rebuildBehaviourList();
    auto list = behaviours_;
    for (Component* c : list)
        if (c->awoken_ && c->isActiveAndEnabled()) c->onAppQuit();
}

}  // namespace sr
