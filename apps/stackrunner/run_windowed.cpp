// The game in a window (or on an offscreen surface for --screenshot): the window and the GL
// renderer are set up here, the loop is platform/sdl's, and the renderer draws the frame data in
// the frame's render stage.

#include <iostream>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/run_modes.h"
#include "apps/stackrunner/scene_renderer.h"
#include "engine/core/log.h"
#include "platform/gles/gles_renderer.h"
#include "platform/sdl/app_loop.h"
#include "platform/sdl/window.h"

namespace sr::app {

int runWindowed(const Options& options) {
    const bool shooting = !options.screenshot.empty();
    if (shooting && !options.frames && !options.seconds) {
        std::cerr << "stackrunner: --screenshot needs --frames N (or --seconds S)\n";
        return 2;
    }
    platform::WindowConfig config;
    if (options.sizeGiven || shooting) {
        config.width = options.width;
        config.height = options.height;
    }
    // A screenshot is one exact picture: no window needed, and no smoothing that varies by driver.
    if (shooting || options.headless) config.offscreen = true;
    std::string error;
    auto window = platform::Window::create(config, error);
    if (!window) {
        std::cerr << "stackrunner: cannot open the window: " << error << "\n";
        return 2;
    }
    if (window->offscreen() && !shooting && !options.frames && !options.seconds) {
        // Nobody could see or end an endless run on an offscreen surface.
        std::cerr << "stackrunner: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "use --headless, --screenshot FILE.png --frames N, or scripts/xvfb-run-game.sh\n";
        return 2;
    }
    auto renderer = gles::GlesRenderer::create(error);
    if (!renderer) {
        std::cerr << "stackrunner: cannot start the renderer: " << error << "\n";
        return 2;
    }
    Log::info("renderer: " + window->glDescription());
    // Offscreen nothing presents, so nothing else would pace the driver: wait for each frame,
    // which also puts the GPU's part into the frame's time.
    if (window->offscreen()) renderer->setFramesInFlight(0);
    renderer->setOverlayVisible(options.overlay);

    Options o = options;
    glm::ivec2 size = window->drawableSize();
    o.width = size.x;
    o.height = size.y;
    GameApp app;
    if (!app.start(o, error)) {
        std::cerr << "stackrunner: " << error << (error.empty() || error.back() == '\n' ? "" : "\n");
        return 2;
    }
    SceneRenderer sceneRenderer(*renderer);
    app.world().addSystem(&sceneRenderer);
    app.setAudioOutput(!options.headless && !shooting);

    struct Client final : platform::LoopClient {
        GameApp& app;
        SceneRenderer& scene;
        gles::GlesRenderer& renderer;
        Client(GameApp& a, SceneRenderer& s, gles::GlesRenderer& r) : app(a), scene(s), renderer(r) {}
        Input& input() override { return app.world().input(); }
        void frame(float dt, glm::ivec2 drawableSize) override {
            scene.setScreenSize(drawableSize);
            app.frame(dt);
            app.setRenderStats(renderer.lastStats());
        }
        bool finished() override { return app.limitReached(); }
        void pause(bool paused) override { app.pause(paused); }
        void toggleMute() override { app.toggleMute(); }
        void toggleOverlay() override { renderer.toggleOverlay(); }
        bool screenshot(const std::string& path, std::string& err) override { return renderer.screenshot(path, err); }
        void setStick(float x) override { app.setStick(x); }
        void toggleMenu() override { app.setMenu(!app.menuOpen()); }
        bool menuOpen() override { return app.menuOpen(); }
        int targetFrameRate() override { return app.world().clock().targetFrameRate; }
    } client(app, sceneRenderer, *renderer);
    platform::LoopSettings loop;
    loop.screenshot = options.screenshot;
    loop.dt = options.dt;
    if (!platform::runLoop(*window, client, loop, error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    app.world().removeSystem(&sceneRenderer);
    if (!app.finish(error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    return 0;
}

}  // namespace sr::app
