// Renderer frame time on the offscreen llvmpipe context: the fixture scene with 50 and 500 extra
// cubes at the default phone-shaped window size, with the window's default 4x MSAA and without
// it; and the game's own test track mid-run at 540x960 and 1080x1920 beside a bare instanced
// draw of the same meshes in the same process ("ratio" = game / bare). glFinish makes the time
// include the rasterising, not just the submission.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "apps/stackrunner/game_app.h"
#include "bench/render/bare_draw.h"
#include "engine/render/render_extract.h"
#include "game/gameplay/player_controller.h"
#include "platform/gles/gles_renderer.h"
#include "platform/sdl/window.h"
#include "tests/gles/fixture_scene.h"

namespace {

struct Context {
    std::unique_ptr<sr::platform::Window> window;
    std::unique_ptr<sr::gles::GlesRenderer> renderer;
    std::string error;
};

// One window per MSAA setting and size, kept for the whole run.
Context& context(int msaaSamples, int width = 540, int height = 960) {
    static std::map<std::tuple<int, int, int>, Context> contexts;
    const auto key = std::make_tuple(msaaSamples, width, height);
    auto it = contexts.find(key);
    if (it == contexts.end()) {
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        Context ctx;
        sr::platform::WindowConfig config;
        config.offscreen = true;
        config.vsync = false;
        config.msaaSamples = msaaSamples;
        config.width = width;
        config.height = height;
        ctx.window = sr::platform::Window::create(config, ctx.error);
        if (ctx.window) ctx.renderer = sr::gles::GlesRenderer::create(ctx.error);
        it = contexts.emplace(key, std::move(ctx)).first;
    }
    if (it->second.window) it->second.window->makeCurrent();
    return it->second;
}

void BM_RenderFrame(benchmark::State& state) {
    Context& c = context(int(state.range(1)));
    if (!c.renderer) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    const glm::ivec2 size = c.window->drawableSize();
    auto scene = sr::testing::makeFixtureScene(size.x, size.y, int(state.range(0)));
    for (auto _ : state) {
        c.renderer->draw(scene->list);
        glFinish();
        c.window->swap();
    }
    const sr::render::RenderStats stats = c.renderer->lastStats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = double(stats.triangles);
    state.counters["submit_ms"] = stats.frameMs;
    state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"cubes", "msaa"})
    ->ArgsProduct({{50, 500}, {4, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The test track two seconds into a run, with its trail, particles and HUD, as the game draws it.
struct TrackFrame {
    sr::app::GameApp app;
    std::filesystem::path dir;
    sr::render::RenderList list;
    TrackFrame(int width, int height) {
        dir = std::filesystem::temp_directory_path() / ("sr_bench_render_" + std::to_string(::getpid()));
        sr::app::Options o;
        o.headless = true;
        o.contentDir = SR_CONTENT_DIR;
        o.sceneFile = std::string(SR_CONTENT_DIR) + "/scenes/test_track.json";
        o.dataDir = (dir / "data").string();
        o.width = width;
        o.height = height;
        std::string error;
        if (!app.start(o, error)) throw std::runtime_error(error);
        app.frame(1.0f / 60.0f);
        if (auto* p = sr::PlayerController::Instance.get()) p->StartMoving();
        for (int i = 0; i < 120; ++i) app.frame(1.0f / 60.0f);
        sr::buildRenderList(app.world(), list, {width, height});
    }
    ~TrackFrame() {
        std::string e;
        app.finish(e);
        std::filesystem::remove_all(dir);
    }
};

void BM_GameScene(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    Context& c = context(4, width, height);
    if (!c.renderer) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    TrackFrame track(width, height);
    sr::bench::BareDraw bare;
    using clock = std::chrono::steady_clock;
    double gameSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state) {
        // Both in each iteration, so a busy machine weighs on both alike.
        auto t0 = clock::now();
        c.renderer->draw(track.list);
        glFinish();
        auto t1 = clock::now();
        bare.draw(track.list);
        glFinish();
        auto t2 = clock::now();
        c.window->swap();
        const double game = std::chrono::duration<double>(t1 - t0).count();
        gameSeconds += game;
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(game);
    }
    const sr::render::RenderStats stats = c.renderer->lastStats();
    const double n = double(state.iterations());
    state.counters["bare_ms"] = 1000.0 * bareSeconds / n;
    state.counters["ratio"] = bareSeconds > 0.0 ? gameSeconds / bareSeconds : 0.0;
    state.counters["mesh_draws"] = double(track.list.meshes.size());
    state.counters["culled"] = stats.culled;
    state.counters["draw_calls"] = stats.drawCalls;
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_GameScene)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
