// What one frame of the game costs on the CPU, headless: the whole world frame (physics,
// behaviours, animation, effects) on the test track while the player runs, and the extraction of
// the renderer's frame data from the scene with a tall stack.

#include <filesystem>

#include <benchmark/benchmark.h>

#include "apps/stackrunner/game_app.h"
#include "engine/render/render_extract.h"
#include "game/gameplay/player_controller.h"

namespace {

namespace fs = std::filesystem;

struct Game {
    sr::app::GameApp app;
    fs::path dir;
    explicit Game(int extraCubes) {
        dir = fs::temp_directory_path() / ("sr_bench_frame_" + std::to_string(::getpid()));
        sr::app::Options o;
        o.headless = true;
        o.contentDir = SR_CONTENT_DIR;
        o.dataDir = (dir / "data").string();
        o.width = 1080;
        o.height = 1920;
        std::string error;
        if (!app.start(o, error)) throw std::runtime_error(error);
        app.frame(1.0f / 60.0f);
        auto* p = sr::PlayerController::Instance.get();
        for (int i = 0; i < extraCubes; ++i) p->AddOne();
        p->StartMoving();
    }
    ~Game() {
        std::string e;
        app.finish(e);
        fs::remove_all(dir);
    }
};

void BM_WorldFrame(benchmark::State& state) {
    Game g(int(state.range(0)));
    for (auto _ : state) {
        g.app.frame(1.0f / 60.0f);
        if (g.app.world().clock().time > 10.0) {
            state.PauseTiming();
            sr::PlayerController::Instance->transform().setPosition({0, 0.5f, 0});
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = double(g.app.world().allObjects().size());
}
BENCHMARK(BM_WorldFrame)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_BuildRenderList(benchmark::State& state) {
    Game g(int(state.range(0)));
    sr::render::RenderList list;
    for (auto _ : state) {
        sr::buildRenderList(g.app.world(), list, {1080, 1920});
        benchmark::DoNotOptimize(list.meshes.data());
    }
    state.counters["mesh_draws"] = double(list.meshes.size());
}
BENCHMARK(BM_BuildRenderList)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
