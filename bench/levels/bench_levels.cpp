// What loading a level costs: a hand-built level scene beside the generated level, which builds
// its track from tile templates as it loads, as shipped and with 30 tiles.

#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "apps/stackrunner/game_app.h"
#include "game/levels/game_manager.h"

namespace {

namespace fs = std::filesystem;

struct Game {
    sr::app::GameApp app;
    fs::path dir;
    Game() {
        dir = fs::temp_directory_path() / ("sr_bench_levels_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        sr::app::Options o;
        o.headless = true;
        o.contentDir = SR_CONTENT_DIR;
        o.dataDir = (dir / "data").string();
        o.scene = 1;
        o.presetInts = {{"SelectedSeed", 17}};
        std::string error;
        if (!app.start(o, error)) throw std::runtime_error(error);
    }
    ~Game() {
        std::string e;
        app.finish(e);
        fs::remove_all(dir);
    }
    // Loads a scene file as a level load does: the old scene goes, the new one is built and wakes.
    void load(const std::string& path) {
        sr::World& w = app.world();
        w.loadSceneWith(1, [&](sr::World& world) {
            std::vector<sr::LoadError> errors;
            return app.content().buildScene(world, path, errors);
        });
    }
};

// The generated level with `positions` drawn tile positions: every pool lists its tiles three
// times and has no use limit, so that the draw never runs dry.
std::string generatedScene(const fs::path& dir, int positions) {
    nlohmann::json j = nlohmann::json::parse(std::ifstream(fs::path(SR_CONTENT_DIR) / "scenes/generated_level.json"));
    for (auto& o : j["objects"])
        if (o["name"] == "GameManager") {
            auto& gm = o["components"][0];
            gm["MinMaxTileAmount"] = {positions, positions + 1};
            for (auto& s : gm["Segments"]) {
                nlohmann::json tiles = nlohmann::json::array();
                for (int k = 0; k < 3; ++k)
                    for (auto& t : s["Platforms"]) tiles.push_back(t);
                s["Platforms"] = tiles;
                s["HasLimit"] = false;
            }
        }
    const fs::path file = dir / ("generated_" + std::to_string(positions) + ".json");
    std::ofstream(file) << j.dump();
    return file.string();
}

void report(benchmark::State& state, Game& g) {
    state.counters["objects"] = double(g.app.world().allObjects().size());
    if (sr::GameManager* gm = sr::GameManager::Instance.get(); gm && gm->LevelGeneration)
        state.counters["tiles"] = double(gm->generatedTiles().size());
}

void BM_LoadHandBuiltLevel(benchmark::State& state) {
    Game g;
    const std::string path = (fs::path(SR_CONTENT_DIR) / "scenes/level_05.json").string();
    for (auto _ : state) g.load(path);
    report(state, g);
}
BENCHMARK(BM_LoadHandBuiltLevel)->Unit(benchmark::kMillisecond);

void BM_LoadGeneratedLevel(benchmark::State& state) {
    Game g;
    const std::string path = (fs::path(SR_CONTENT_DIR) / "scenes/generated_level.json").string();
    for (auto _ : state) g.load(path);
    report(state, g);
}
BENCHMARK(BM_LoadGeneratedLevel)->Unit(benchmark::kMillisecond);

// 28 drawn positions: with the safe zone and the finish line 30 tiles (more with checkpoints).
void BM_LoadGeneratedLevel30Tiles(benchmark::State& state) {
    Game g;
    const std::string path = generatedScene(g.dir, 28);
    for (auto _ : state) g.load(path);
    report(state, g);
}
BENCHMARK(BM_LoadGeneratedLevel30Tiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
