#pragma once
// Starts the app-services SDK. Its dependency check finishes on a worker thread, which hands the
// result to the main thread through a locked action queue drained every frame. Survives scene
// loads; a later copy takes over.

#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/services/action_queue.h"

namespace sr {

class TypeRegistry;

class FirebaseManager : public Component {
public:
    // True once the dependency check has finished without a fault (set on the main thread).
    bool firebaseInitialized = false;

    // True when a manager exists and its start-up check succeeded.
    static bool IsInitialized();

    // Any thread: the action runs on the main thread in the next drain.
    void EnqueueAction(std::function<void()> action);

    void awake() override;
    void update() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return kUpdate; }

    static void reflect(TypeRegistry& registry);

private:
    static Handle<FirebaseManager> Instance;
    // Shared with the check's continuation, which may finish after this manager is gone.
    std::shared_ptr<LockedActionQueue> _actionQueue = std::make_shared<LockedActionQueue>();

    bool QueueHasElements() const { return _actionQueue->HasElements(); }
};

}  // namespace sr
