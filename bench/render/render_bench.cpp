// Renderer frame time on the offscreen llvmpipe context: the fixture scene with 50 and 500 extra
// cubes at the default phone-shaped window size, with the renderer's default 4x MSAA and without
// it; and the game's own test track mid-run at 540x960 and 1080x1920 beside a bare instanced
// draw of the same meshes in the same process ("ratio" = game / bare), both drawing into a 4x
// multisampled buffer and resolving it into the window's. glFinish makes the time include the
// rasterising, not just the submission.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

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

// One window and renderer per MSAA setting and size, kept for the whole run.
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
        config.width = width;
        config.height = height;
        ctx.window = sr::platform::Window::create(config, ctx.error);
        sr::gles::RendererOptions options;
        options.msaaSamples = msaaSamples;
        if (ctx.window) ctx.renderer = sr::gles::GlesRenderer::create(ctx.error, options);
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
        if (std::getenv("SR_DUMP_UI")) {
            double area = 0, shadowArea = 0;
            for (const auto& u : list.ui) {
                const double a = double(u.max.x - u.min.x) * double(u.max.y - u.min.y);
                area += a;
                if (u.shadowColor.a > 0 && u.text.empty()) shadowArea += a;
                std::printf("ui %6.0f %6.0f %6.0f %6.0f a=%.2f sh=%.2f r=%.0f %s %s\n", u.min.x, u.min.y, u.max.x, u.max.y,
                            u.color.a, u.shadowColor.a, u.cornerRadius, u.sprite ? "img" : "", u.text.c_str());
            }
            std::printf("ui area %.2f screens, shadowed %.2f; trails %zu particles %zu\n", area / (width * height),
                        shadowArea / (width * height), list.trails.size(), list.particles.size());
            for (const auto& t : list.trails) std::printf("trail %zu points width %.2f\n", t.points.size(), t.width);
            int transparentCount = 0;
            for (const auto& m : list.meshes) transparentCount += m.material && m.material->transparent;
            std::printf("transparent meshes %d\n", transparentCount);
        }
    }
    ~TrackFrame() {
        std::string e;
        app.finish(e);
        std::filesystem::remove_all(dir);
    }
};

// What the game frame leaves out in a breakdown run: one part at a time, to see where the time goes.
enum class Without { Nothing, Sky, Transparent, Effects, Ui, AllButOpaque };

sr::render::RenderList withoutPart(const sr::render::RenderList& full, Without part) {
    sr::render::RenderList l = full;
    const auto isTransparent = [](const sr::render::MeshDraw& d) { return d.material && d.material->transparent; };
    switch (part) {
        case Without::Nothing: break;
        case Without::Sky: l.camera.drawSky = false; break;
        case Without::Transparent: std::erase_if(l.meshes, isTransparent); break;
        case Without::Effects:
            l.trails.clear();
            l.particles.clear();
            break;
        case Without::Ui: l.ui.clear(); break;
        case Without::AllButOpaque:
            l.camera.drawSky = false;
            std::erase_if(l.meshes, isTransparent);
            l.trails.clear();
            l.particles.clear();
            l.ui.clear();
            break;
    }
    return l;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1) + 0.5)];
}

// The game frame and the bare draw of the same meshes, interleaved in each iteration and taking
// turns at going first, so a busy machine and the driver's caches weigh on both alike. The
// counters are medians over the iterations: game_ms, bare_ms, their ratio, the spread of the
// per-iteration ratio (ratio_p10, ratio_p90), and cpu_ratio, the same for the CPU time. Set
// SR_BENCH_SHOT to a path prefix to write both pictures (prefix + "game.png", "bare.png") once;
// SR_DUMP_UI=1 prints the frame's UI elements and effects.
void gameScene(benchmark::State& state, Without part) {
    const int width = int(state.range(0)), height = int(state.range(1));
    Context& c = context(4, width, height);
    if (!c.renderer) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    TrackFrame track(width, height);
    const sr::render::RenderList list = withoutPart(track.list, part);
    sr::bench::BareDraw bare(4);
    using clock = std::chrono::steady_clock;
    // Wall time, and the CPU time of every thread of the process (the driver's rasterising
    // threads included): the second is the work done, which a busy machine stretches less.
    double cpuSeconds = 0.0;
    const auto timed = [&cpuSeconds](auto&& draw) {
        timespec c0{}, c1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        const auto t0 = clock::now();
        draw();
        glFinish();
        const double wall = std::chrono::duration<double>(clock::now() - t0).count();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        cpuSeconds = double(c1.tv_sec - c0.tv_sec) + 1e-9 * double(c1.tv_nsec - c0.tv_nsec);
        return wall;
    };
    const auto drawGame = [&] { c.renderer->draw(list); };
    const auto drawBare = [&] { bare.draw(track.list); };
    // Programs are compiled by the driver at their first draws: keep that out of the figures.
    for (int i = 0; i < 3; ++i) {
        timed(drawGame);
        timed(drawBare);
    }
    if (const char* shot = std::getenv("SR_BENCH_SHOT"); shot && part == Without::Nothing) {
        std::string e;
        timed(drawGame);
        c.renderer->screenshot(std::string(shot) + "game.png", e);
        timed(drawBare);
        c.renderer->screenshot(std::string(shot) + "bare.png", e);
    }
    std::vector<double> games, bares, ratios, gameCpus, bareCpus;
    bool gameFirst = true;
    for (auto _ : state) {
        double game, bareTime, gameCpu, bareCpu;
        if (gameFirst) {
            game = timed(drawGame);
            gameCpu = cpuSeconds;
            bareTime = timed(drawBare);
            bareCpu = cpuSeconds;
        } else {
            bareTime = timed(drawBare);
            bareCpu = cpuSeconds;
            game = timed(drawGame);
            gameCpu = cpuSeconds;
        }
        gameFirst = !gameFirst;
        c.window->swap();
        games.push_back(game);
        bares.push_back(bareTime);
        ratios.push_back(game / bareTime);
        gameCpus.push_back(gameCpu);
        bareCpus.push_back(bareCpu);
        state.SetIterationTime(game);
    }
    const sr::render::RenderStats stats = c.renderer->lastStats();
    const double gameMs = 1000.0 * median(games), bareMs = 1000.0 * median(bares);
    state.counters["game_ms"] = gameMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio"] = bareMs > 0.0 ? gameMs / bareMs : 0.0;
    state.counters["ratio_p10"] = quantile(ratios, 0.1);
    state.counters["ratio_p90"] = quantile(ratios, 0.9);
    const double bareCpu = median(bareCpus);
    state.counters["cpu_ratio"] = bareCpu > 0.0 ? median(gameCpus) / bareCpu : 0.0;
    state.counters["mesh_draws"] = double(list.meshes.size());
    state.counters["culled"] = stats.culled;
    state.counters["draw_calls"] = stats.drawCalls;
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}

void BM_GameScene(benchmark::State& state) { gameScene(state, Without::Nothing); }
BENCHMARK(BM_GameScene)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseManualTime();

// The breakdown: the game frame with one part left out each.
#define SR_BREAKDOWN(name, part)                                                                      \
    BENCHMARK_CAPTURE(gameScene, name, part)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseManualTime()
SR_BREAKDOWN(without_sky, Without::Sky);
SR_BREAKDOWN(without_transparent, Without::Transparent);
SR_BREAKDOWN(without_effects, Without::Effects);
SR_BREAKDOWN(without_ui, Without::Ui);
SR_BREAKDOWN(opaque_only, Without::AllButOpaque);

}  // namespace

BENCHMARK_MAIN();
