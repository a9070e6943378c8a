// What one frame of the game costs on the CPU, headless: the whole world frame (physics,
// behaviours, animation, effects) on the test track while the player runs, and the extraction of
// the renderer's frame data from the scene with a tall stack.

#include <filesystem>

#include <benchmark/benchmark.h>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/alloc_count.h"
#include "engine/render/render_extract.h"
#include "game/effects/particle_pool.h"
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
        o.scene = 1;  // the test track (scene 0 is the boot scene, with no player)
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

// One pooled effect played and given back, from a warm pool: what a gem pickup costs the pool.
void BM_PoolPlay(benchmark::State& state) {
    Game g(0);
    sr::Pooled<sr::ParticlePool> burst(g.app.world(), g.app.content().prefab("effects/gem_burst"));
    burst.PreLoad();
    float z = 0.0f;
    const uint64_t allocsBefore = sr::app::allocationCount();
    for (auto _ : state) {
        sr::ParticlePool* p = burst.Play({0.0f, 1.0f, z}, 0.5f, false);
        p->Finish();
        z += 0.01f;
    }
    state.counters["allocs_per_play"] =
        double(sr::app::allocationCount() - allocsBefore) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["created"] = double(burst.pool()->created());
}
BENCHMARK(BM_PoolPlay)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
