// Latency of the preferences store on this machine's disk: each set is a committed, synced
// transaction, so its cost is the disk's. Each case times every single operation and reports
// the median and the 99th percentile in microseconds (counters p50_us, p99_us) beside the mean.
//
// A write that changes nothing is nearly free (SQLite leaves an identical row alone and commits
// no page), so every write here changes its value.
//
// The store lives in SR_BENCH_DIR when set (to measure a given disk), else in the temp folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/prefs/prefs_store.h"
#include "engine/prefs/prefs_values.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchDir {
public:
    BenchDir() {
        const char* base = std::getenv("SR_BENCH_DIR");
        std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "sr-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Per-operation times of one run, reported as counters when the run ends.
class Samples {
public:
    explicit Samples(benchmark::State& state) : state_(state) { times_.reserve(state.max_iterations); }
    template <class F>
    void time(F&& op) {
        auto start = Clock::now();
        op();
        times_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ~Samples() {
        if (times_.empty()) return;
        std::sort(times_.begin(), times_.end());
        auto at = [&](double q) { return times_[std::min(times_.size() - 1, size_t(q * double(times_.size())))]; };
        state_.counters["p50_us"] = at(0.50);
        state_.counters["p99_us"] = at(0.99);
        state_.counters["max_us"] = times_.back();
    }

private:
    benchmark::State& state_;
    std::vector<double> times_;
};

// The game's common write: the same key ("Gem", "CurrentLevel") rewritten with a new value.
void BM_SetIntSameKey(benchmark::State& state) {
    BenchDir dir;
    sr::PrefsStore store(dir.path());
    Samples samples(state);
    std::int32_t v = 0;
    for (auto _ : state) samples.time([&] { benchmark::DoNotOptimize(store.setInt("Gem", ++v)); });
}
BENCHMARK(BM_SetIntSameKey)->UseRealTime()->MinTime(2.0);

// A new key each time: the table grows.
void BM_SetIntNewKeys(benchmark::State& state) {
    BenchDir dir;
    sr::PrefsStore store(dir.path());
    Samples samples(state);
    std::int32_t v = 0;
    for (auto _ : state) {
        std::string key = "key" + std::to_string(++v);
        samples.time([&] { benchmark::DoNotOptimize(store.setInt(key, v)); });
    }
}
BENCHMARK(BM_SetIntNewKeys)->UseRealTime()->MinTime(2.0);

// The unlocked-skins list of a shop of 20 skins.
void BM_SetIntArray20(benchmark::State& state) {
    BenchDir dir;
    sr::PrefsStore store(dir.path());
    std::vector<std::int32_t> skins(20);
    for (int i = 0; i < 20; ++i) skins[size_t(i)] = i;
    Samples samples(state);
    std::int32_t v = 0;
    for (auto _ : state) {
        skins[19] = ++v;  // SQLite skips a write that changes nothing, so each one differs
        samples.time([&] { benchmark::DoNotOptimize(sr::setIntArray(store, "PCubes", skins)); });
    }
}
BENCHMARK(BM_SetIntArray20)->UseRealTime()->MinTime(1.0);

void BM_GetInt(benchmark::State& state) {
    BenchDir dir;
    sr::PrefsStore store(dir.path());
    store.setInt("Gem", 5);
    Samples samples(state);
    for (auto _ : state) samples.time([&] { benchmark::DoNotOptimize(store.getInt("Gem", 0)); });
}
BENCHMARK(BM_GetInt)->UseRealTime();

// Opening at launch: WAL set-up, quick_check, statements, with the game's nine keys saved.
void BM_OpenStore(benchmark::State& state) {
    BenchDir dir;
    {
        sr::PrefsStore store(dir.path());
        for (const char* key : {"CurrentLevel", "SelectedSeed", "CurrentCubeMat", "Gem", "GemUp", "CubeUP",
                                "isRateDone"})
            store.setInt(key, 3);
        store.setString("LastPlay", "12/23/25 02:09:07");
        store.setString("PCubes", "AQAAAAADAAAA");
    }
    Samples samples(state);
    for (auto _ : state) samples.time([&] { sr::PrefsStore store(dir.path()); benchmark::DoNotOptimize(&store); });
}
BENCHMARK(BM_OpenStore)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
