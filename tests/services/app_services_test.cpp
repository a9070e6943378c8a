// The app-services start-up: the dependency check really finishes on a worker thread, the result
// reaches the main thread through the queue in the next frame, and a fault leaves the game as it was.

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "fakes.h"
#include "game/game_types.h"
#include "game/services/firebase_manager.h"
#include "platform/sdk/app_services_standin.h"

namespace sr::test {
namespace {

// Filled once, on the first call, and used by the World of each test.
TypeRegistry& registry() {
    static TypeRegistry r = [] {
        TypeRegistry reg;
        registerGameTypes(reg);
        return reg;
    }();
    return r;
}

// Installs the worker-backed services for one test. `sdks` is a member so that the pointer given
// to install stays valid as long as the test runs. The destructor body withdraws it before any
// member is destroyed; then the world goes first and the services last.
struct StartUp {
    explicit StartUp(std::string fault = {}) : services({0.02, std::move(fault)}), world(registry()) {
        sdks.appServices = &services;
        ServiceSdks::install(&sdks);
    }
    ~StartUp() { ServiceSdks::install(nullptr); }
    FirebaseManager* addManager() { return world.createObject("Firebase")->addComponent<FirebaseManager>(); }
    sdk::WorkerAppServices services;
    ServiceSdks sdks;
    World world;
};

TEST(AppServices, ASucceededCheckSwitchesCollectionOnAndSetsTheFlagOnTheMainThreadNextFrame) {
    StartUp s;
    FirebaseManager* m = s.addManager();
    std::thread::id ranOn;
    s.world.frame(0.02f);
    // Waits for the worker, so the checks below do not race with it. No frame runs in between,
    // which is why the flag must still be false although collection is already on.
    s.services.waitIdle();
    EXPECT_TRUE(s.services.analyticsCollectionEnabled()) << "switched on by the continuation";
    EXPECT_FALSE(m->firebaseInitialized) << "only the next drain sets it";
    EXPECT_FALSE(FirebaseManager::IsInitialized());
    // This action goes through the same queue as the result; the thread id it records shows that
    // the drain runs on the thread calling frame().
    m->EnqueueAction([&] { ranOn = std::this_thread::get_id(); });
    s.world.frame(0.02f);
    EXPECT_TRUE(m->firebaseInitialized);
    EXPECT_TRUE(FirebaseManager::IsInitialized());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(AppServices, AFaultedCheckLeavesEverythingOffAndTheGameRunning) {
    StartUp s("missing dependency: play services 23.0");
    FirebaseManager* m = s.addManager();
    int frames = 0;
    m->EnqueueAction([&] { ++frames; });
    s.world.frame(0.02f);
    s.services.waitIdle();
    for (int i = 0; i < 10; ++i) s.world.frame(0.02f);
    // The action was queued once and eleven frames ran, so a count of 1 also shows that the drain
    // removes what it has run.
    EXPECT_EQ(frames, 1) << "the queue still drains";
    EXPECT_FALSE(m->firebaseInitialized);
    EXPECT_FALSE(FirebaseManager::IsInitialized());
    EXPECT_FALSE(s.services.analyticsCollectionEnabled());
    // One frame before the wait and ten after it.
    EXPECT_EQ(s.world.clock().frameCount, 11u);
}

TEST(AppServices, ALaterCopyTakesOverAndAManagerGoneBeforeTheCheckEndsIsNotTouched) {
    StartUp s;
    FirebaseManager* first = s.addManager();
    s.world.frame(0.02f);
    // The manager goes before the test waits for its check. The frame after waitIdle is the one in
    // which a late result would be drained.
    s.world.destroy(&first->gameObject());
    s.world.frame(0.02f);
    s.services.waitIdle();
    s.world.frame(0.02f);
    EXPECT_FALSE(FirebaseManager::IsInitialized());

    // A new manager runs a check of its own, unaffected by the one whose manager is gone.
    FirebaseManager* second = s.addManager();
    s.world.frame(0.02f);
    s.services.waitIdle();
    s.world.frame(0.02f);
    EXPECT_TRUE(second->firebaseInitialized);
    EXPECT_TRUE(FirebaseManager::IsInitialized());
}

TEST(AppServices, WithNoSdkInstalledTheManagerRunsAndStaysUninitialized) {
    // No StartUp is used, so this test installs nothing, and the destructor of StartUp has
    // withdrawn what earlier tests installed.
    World world(registry());
    auto* m = world.createObject("Firebase")->addComponent<FirebaseManager>();
    world.frame(0.02f);
    world.frame(0.02f);
    EXPECT_FALSE(m->firebaseInitialized);
}

}  // namespace
}  // namespace sr::test
