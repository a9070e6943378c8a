// The queue that hands work from worker threads to the main thread. Built a second time under
// ThreadSanitizer (see CMakeLists.txt), which fails the run on any data race.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "game/services/action_queue.h"

namespace sr::test {
namespace {

TEST(ActionQueue, EveryActionFromSeveralThreadsRunsOnTheDrainingThreadOnceAndInOrderPerThread) {
    constexpr int kThreads = 6;
    constexpr int kPerThread = 2000;
    LockedActionQueue queue;
    const std::thread::id main = std::this_thread::get_id();
    // Written only by actions, which run on the main thread: a race here is a fault the sanitizer sees.
    std::vector<std::vector<int>> seen(kThreads);
    int offMain = 0;
    std::atomic<int> producersDone{0};
    std::atomic<bool> go{false};

    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                queue.Enqueue([&, t, i] {
                    if (std::this_thread::get_id() != main) ++offMain;
                    seen[size_t(t)].push_back(i);
                });
            producersDone.fetch_add(1);
        });
    // Frames on the main thread drain while the producers are still queueing.
    go.store(true);
    do {
        queue.Drain();
        std::this_thread::yield();
    } while (producersDone.load() < kThreads);
    for (auto& p : producers) p.join();
    queue.Drain();

    EXPECT_EQ(offMain, 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[size_t(t)].size(), size_t(kPerThread)) << "thread " << t;
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[size_t(t)][size_t(i)], i) << "thread " << t;
    }
    EXPECT_FALSE(queue.HasElements());
}

TEST(ActionQueue, ADrainRunsWhatIsQueuedDuringItInTheSameDrainAndNeverUnderTheLock) {
    LockedActionQueue queue;
    std::vector<std::string> ran;
    queue.Enqueue([&] {
        ran.push_back("first");
        // Would deadlock if actions ran under the lock.
        queue.Enqueue([&] { ran.push_back("queued by first"); });
    });
    queue.Enqueue([&] { ran.push_back("second"); });
    queue.Drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "queued by first"}));
    EXPECT_FALSE(queue.HasElements());
}

}  // namespace
}  // namespace sr::test

// The start-up's own path: the stand-in's worker thread switches collection on and queues the
// result; the main thread drains it. Under ThreadSanitizer this checks the hand-over itself.
#include <filesystem>

#include "platform/sdk/app_services_standin.h"
#include "platform/sdk/outbox_writer.h"

namespace sr::test {
namespace {

TEST(ActionQueue, TheDependencyCheckHandsItsResultToTheDrainingThread) {
    sdk::WorkerAppServices services({0.01, ""});
    LockedActionQueue queue;
    bool initialized = false;  // main thread only
    for (int i = 0; i < 4; ++i)
        services.checkAndFixDependenciesAsync([&](const AppServicesSdk::CheckTask& task) {
            if (task.faulted) return;
            services.setAnalyticsCollectionEnabled(true);
            queue.Enqueue([&] { initialized = true; });
        });
    while (!initialized) {
        queue.Drain();
        std::this_thread::yield();
    }
    services.waitIdle();
    queue.Drain();
    EXPECT_TRUE(services.analyticsCollectionEnabled());
}

TEST(ActionQueue, EventsPostedFromSeveralThreadsReachTheOutboxWholeAndInOrderPerThread) {
    auto file = std::filesystem::temp_directory_path() / ("sr_outbox_" + std::to_string(::getpid()) + ".jsonl");
    std::filesystem::remove(file);
    {
        sdk::EventOutbox box(file, 1 << 20);
        sdk::OutboxWriter writer(box);
        std::vector<std::thread> senders;
        for (int t = 0; t < 3; ++t)
            senders.emplace_back([&, t] {
                for (int i = 0; i < 20; ++i) writer.post(std::to_string(t) + ":" + std::to_string(i));
            });
        for (auto& s : senders) s.join();
        writer.flush();
        std::vector<int> next(3, 0);
        auto lines = box.lines();
        ASSERT_EQ(lines.size(), 60u);
        for (auto& l : lines) {
            int t = l[0] - '0';
            EXPECT_EQ(l.substr(2), std::to_string(next[size_t(t)]++)) << l;
        }
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace sr::test
