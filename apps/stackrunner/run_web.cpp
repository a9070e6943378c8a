// The game in a browser page: the same window, renderer and game as the desktop, driven by the
// browser's frame callback instead of a loop of our own (a page must hand control back to the
// browser every frame). Sound starts with the first touch (browsers hold audio until then), the
// game pauses while the tab is hidden, and the saves live in IndexedDB.

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/run_modes.h"
#include "apps/stackrunner/scene_renderer.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "game/levels/player_prefs.h"
#include "platform/gles/gles_renderer.h"
#include "platform/sdl/window.h"
#include "platform/web/web_page.h"

namespace sr::app {
namespace {

struct WebRun {
    Options options;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<gles::GlesRenderer> renderer;
    GameApp app;
    std::unique_ptr<SceneRenderer> sceneRenderer;
    double last = 0.0;
    bool paused = false;
    bool readySent = false;

    void frame() {
        platform::WindowEvents ev;
        window->pollEvents(app.world().input(), ev);
        if (ev.overlayToggled) renderer->toggleOverlay();
        if (ev.muteToggled) app.toggleMute();
        // A page cannot close itself; Escape and the close request are ignored here.
        if (ev.pauseRequested() && !paused) {
            paused = true;
            app.pause(true);
        }
        if (ev.resumeRequested() && paused) {
            paused = false;
            app.pause(false);
            last = platform::web::nowSeconds();
        }
        if (paused) return;
        double now = platform::web::nowSeconds();
        float dt = float(now - last);
        last = now;
        if (options.dt) dt = float(*options.dt);
        sceneRenderer->setScreenSize(window->drawableSize());
        app.frame(dt);
        app.setRenderStats(renderer->lastStats());
        window->swap();
        if (!readySent) {
            readySent = true;
            platform::web::signalReady();
        }
    }
};

WebRun* g_run = nullptr;

}  // namespace

int runWeb(const Options& options) {
    std::string error;
    if (!platform::web::installSavesSync(error)) Log::error(error);
    auto run = std::make_unique<WebRun>();
    run->options = options;
    if (run->options.dataDir.empty()) run->options.dataDir = platform::web::savesDir();

    platform::WindowConfig config;
    run->window = platform::Window::create(config, error);
    if (!run->window) {
        std::cerr << "stackrunner: cannot open the canvas: " << error << "\n";
        return 2;
    }
    run->renderer = gles::GlesRenderer::create(error);
    if (!run->renderer) {
        std::cerr << "stackrunner: cannot start the renderer: " << error << "\n";
        return 2;
    }
    Log::info("renderer: " + run->window->glDescription());
    glm::ivec2 size = run->window->drawableSize();
    run->options.width = size.x;
    run->options.height = size.y;
    bool started = false;
    try {
        started = run->app.start(run->options, error);
    } catch (const std::exception& e) {
        error = std::string("stopped by an error while starting: ") + e.what();
    }
    if (!started) {
        std::cerr << "stackrunner: " << error << (error.empty() || error.back() == '\n' ? "" : "\n");
        return 2;
    }
    run->sceneRenderer = std::make_unique<SceneRenderer>(*run->renderer);
    run->app.world().addSystem(run->sceneRenderer.get());
    run->app.setAudioOutput(true);
    run->last = platform::web::nowSeconds();
    // The run lives as long as the page.
    g_run = run.release();
    platform::web::runFrames([] {
        // On the desktop an escaping exception ends the program with its message; a page would
        // show only a number, so say what it was and stop the frames.
        try {
            g_run->frame();
        } catch (const std::exception& e) {
            platform::web::stopWithError(std::string("stackrunner: stopped by an error: ") + e.what());
        }
    });
    return 0;
}

}  // namespace sr::app

// The saved progress as JSON text ({"key": value, ...}), for the page's tests and the console.
// The caller frees the text.
extern "C" EMSCRIPTEN_KEEPALIVE char* sr_web_saved_progress() {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& e : sr::PlayerPrefs::current().entries()) {
        if (auto* i = std::get_if<std::int32_t>(&e.value))
            out[e.key] = *i;
        else
            out[e.key] = std::get<std::string>(e.value);
    }
    std::string text = out.dump();
    char* p = static_cast<char*>(malloc(text.size() + 1));
    if (p) memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// The run's report (as --report writes it): frames, game time, scene, the run's state.
extern "C" EMSCRIPTEN_KEEPALIVE char* sr_web_report() {
    std::string text = sr::app::g_run ? sr::app::g_run->app.report().dump() : "null";
    char* p = static_cast<char*>(malloc(text.size() + 1));
    if (p) memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// One integer key written through the game's own saves, as a game class would.
extern "C" EMSCRIPTEN_KEEPALIVE void sr_web_save_int(const char* key, int value) {
    sr::PlayerPrefs::setInt(key, value);
}
