// Renderer frame time on the offscreen llvmpipe context for the runner scene with 50 and 500
// extra cubes, at the default phone-shaped window size. glFinish makes the time include the
// rasterising, not just the submission.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>

#include "platform/gles/gles_renderer.h"
#include "platform/sdl/window.h"
#include "tests/gles/fixture_scene.h"

namespace {

struct Context {
    std::unique_ptr<sr::platform::Window> window;
    std::unique_ptr<sr::gles::GlesRenderer> renderer;
    std::string error;
};

Context& context() {
    static Context c = [] {
        Context ctx;
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        sr::platform::WindowConfig config;
        config.offscreen = true;
        config.vsync = false;
        if (const char* m = std::getenv("SR_BENCH_MSAA")) config.msaaSamples = std::atoi(m);
        ctx.window = sr::platform::Window::create(config, ctx.error);
        if (ctx.window) ctx.renderer = sr::gles::GlesRenderer::create(ctx.error);
        return ctx;
    }();
    return c;
}

void BM_RenderFrame(benchmark::State& state) {
    Context& c = context();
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
BENCHMARK(BM_RenderFrame)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
