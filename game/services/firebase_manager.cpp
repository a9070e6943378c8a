#include "game/services/firebase_manager.h"

#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "game/services/service_sdks.h"

namespace sr {

Handle<FirebaseManager> FirebaseManager::Instance;

void FirebaseManager::reflect(TypeRegistry& r) { TypeBuilder<FirebaseManager>(r, "FirebaseManager").order(-150); }

bool FirebaseManager::IsInitialized() {
    FirebaseManager* m = Instance.get();
    return m && m->firebaseInitialized;
}

void FirebaseManager::EnqueueAction(std::function<void()> action) { _actionQueue->Enqueue(std::move(action)); }

void FirebaseManager::awake() {
    // A later copy takes over.
    Instance = this;
    world().dontDestroyOnLoad(&gameObject());
    AppServicesSdk* sdk = ServiceSdks::current().appServices;
    if (!sdk) return;
    // The continuation touches only the SDK and the queue; the flag is set by an action made here
    // and run by the drain, on the main thread, and only while this manager still exists.
    std::weak_ptr<LockedActionQueue> queue = _actionQueue;
    LockedActionQueue::Action markInitialized = [self = Handle<FirebaseManager>(this)] {
        if (FirebaseManager* m = self.get()) m->firebaseInitialized = true;
    };
    sdk->checkAndFixDependenciesAsync(
        [sdk, queue, markInitialized = std::move(markInitialized)](const AppServicesSdk::CheckTask& task) mutable {
            // A faulted check is dropped: no collection, no retry.
            if (task.faulted) return;
            sdk->setAnalyticsCollectionEnabled(true);
            if (auto q = queue.lock()) q->Enqueue(std::move(markInitialized));
        });
}

void FirebaseManager::update() {
    _actionQueue->Drain([this] { return QueueHasElements(); });
}

void FirebaseManager::onDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

}  // namespace sr
