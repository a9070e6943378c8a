// Durability and sharing across processes: a game killed at any moment keeps every write that
// had returned, and two games on one data folder both get their writes in.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <thread>

#include "engine/prefs/prefs_store.h"
#include "engine/prefs/prefs_values.h"
#include "temp_dir.h"

namespace sr {
namespace {

using namespace std::chrono_literals;

std::string keyFor(int trial, int n) { return "t" + std::to_string(trial) + "." + std::to_string(n); }
std::int32_t valueFor(int trial, int n) { return trial * 100000 + n * 7 + 1; }

// The child's loop: each write of the kinds the game makes, reported once it has returned.
[[noreturn]] void writeUntilKilled(const std::filesystem::path& dir, int trial, int reportFd) {
    PrefsStore store(dir);
    for (int n = 0; n < 1000000; ++n) {
        bool ok;
        switch (n % 4) {
            case 0: ok = store.setString(keyFor(trial, n), "text " + std::to_string(valueFor(trial, n))); break;
            case 1: {
                std::int32_t values[] = {valueFor(trial, n), n};
                ok = setIntArray(store, keyFor(trial, n), values);
                break;
            }
            default: ok = store.setInt(keyFor(trial, n), valueFor(trial, n)); break;
        }
        // The same key rewritten every time, as "Gem" is.
        ok = ok && store.setInt("Last." + std::to_string(trial), n);
        if (!ok) _exit(3);
        if (write(reportFd, &n, sizeof n) != sizeof n) _exit(4);
    }
    _exit(0);
}

void expectWritten(const PrefsStore& store, int trial, int n) {
    auto key = keyFor(trial, n);
    switch (n % 4) {
        case 0: EXPECT_EQ(store.getString(key), "text " + std::to_string(valueFor(trial, n))) << key; break;
        case 1: EXPECT_EQ(getIntArray(store, key), (std::vector<std::int32_t>{valueFor(trial, n), n})) << key; break;
        default: EXPECT_EQ(store.getInt(key, -1), valueFor(trial, n)) << key; break;
    }
}

TEST(PrefsCrash, EveryFinishedWriteSurvivesAKillAtARandomMoment) {
    test::TempDir dir;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 60000);
    std::vector<int> finished;  // per trial: how many writes were reported
    const int trials = 25;
    for (int trial = 0; trial < trials; ++trial) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeUntilKilled(dir.path(), trial, fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        int count = 0, n;
        while (read(fds[0], &n, sizeof n) == sizeof n) {
            ASSERT_EQ(n, count);
            ++count;
        }
        close(fds[0]);
        finished.push_back(count);

        PrefsStore store(dir.path());
        ASSERT_FALSE(store.openReport().recovered) << "trial " << trial << ": " << store.openReport().problem;
        ASSERT_EQ(store.integrityCheck(), "ok") << "trial " << trial;
        // Every trial so far, not only this one: later kills must not lose earlier writes.
        for (int t = 0; t <= trial; ++t) {
            for (int i = 0; i < finished[t]; ++i) {
                expectWritten(store, t, i);
            }
            if (finished[t] > 0) {
                EXPECT_GE(store.getInt("Last." + std::to_string(t), -1), finished[t] - 1);
            }
        }
        // A write that was under way may or may not be there, but nothing beyond it.
        EXPECT_FALSE(store.hasKey(keyFor(trial, finished[trial] + 1)));
    }
    int total = 0;
    for (int c : finished) total += c;
    RecordProperty("finished_writes", total);
    EXPECT_GT(total, 0) << "no trial got a write in before the kill";
}

TEST(PrefsSharing, TwoProcessesWritingOneFolderAtOnceBothSucceed) {
    test::TempDir dir;
    const int perWriter = 300;
    auto writeAll = [&](const char* prefix) {
        PrefsStore store(dir.path());
        int failures = 0;
        for (int i = 0; i < perWriter; ++i) {
            if (!store.setInt(std::string(prefix) + std::to_string(i), i)) ++failures;
            if (!store.setInt("Shared", i)) ++failures;
        }
        return failures;
    };
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Wait for the start signal so that both write at the same time.
        close(fds[1]);
        char go;
        if (read(fds[0], &go, 1) != 1) _exit(5);
        _exit(writeAll("child.") == 0 ? 0 : 1);
    }
    close(fds[0]);
    ASSERT_EQ(write(fds[1], "g", 1), 1);
    int parentFailures = writeAll("parent.");
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[1]);
    EXPECT_EQ(parentFailures, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process had failed writes";

    PrefsStore store(dir.path());
    EXPECT_EQ(store.integrityCheck(), "ok");
    for (int i = 0; i < perWriter; ++i) {
        EXPECT_EQ(store.getInt("parent." + std::to_string(i), -1), i);
        EXPECT_EQ(store.getInt("child." + std::to_string(i), -1), i);
    }
    EXPECT_EQ(store.getInt("Shared", -1), perWriter - 1);
}

TEST(PrefsSharing, TwoStoresInOneProcessSeeEachOthersWritesAtOnce) {
    test::TempDir dir;
    PrefsStore a(dir.path());
    PrefsStore b(dir.path());
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) EXPECT_TRUE(b.setInt("b" + std::to_string(i), i));
    });
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(a.setInt("a" + std::to_string(i), i));
    other.join();
    EXPECT_EQ(a.getInt("b199", -1), 199);
    EXPECT_EQ(b.getInt("a199", -1), 199);
    EXPECT_EQ(a.entries().size(), 400u);
}

}  // namespace
}  // namespace sr
