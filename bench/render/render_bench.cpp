// Renderer frame time on the offscreen llvmpipe context for the runner scene with 50 and 500
// extra cubes, at the default phone-shaped window size, with the window's default 4x MSAA and
// without it. glFinish makes the time include the rasterising, not just the submission.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <map>

#include "platform/gles/gles_renderer.h"
#include "platform/sdl/window.h"
#include "tests/gles/fixture_scene.h"

namespace {

struct Context {
    std::unique_ptr<sr::platform::Window> window;
    std::unique_ptr<sr::gles::GlesRenderer> renderer;
    std::string error;
};

// One window per MSAA setting, kept for the whole run.
Context& context(int msaaSamples) {
    static std::map<int, Context> contexts;
    auto it = contexts.find(msaaSamples);
    if (it == contexts.end()) {
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        Context ctx;
        sr::platform::WindowConfig config;
        config.offscreen = true;
        config.vsync = false;
        config.msaaSamples = msaaSamples;
        ctx.window = sr::platform::Window::create(config, ctx.error);
        if (ctx.window) ctx.renderer = sr::gles::GlesRenderer::create(ctx.error);
        it = contexts.emplace(msaaSamples, std::move(ctx)).first;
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

}  // namespace

BENCHMARK_MAIN();
