// The game in a window (or on an offscreen surface for --screenshot): the window's events feed
// the input, the world runs its frame, and the renderer draws the frame data in the frame's render
// stage.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/run_modes.h"
#include "apps/stackrunner/scene_renderer.h"
#include "engine/core/log.h"
#include "platform/gles/gles_renderer.h"
#include "platform/sdl/frame_cap.h"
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

    int targetRate = app.world().clock().targetFrameRate;
    platform::FrameCap cap(targetRate);
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    bool paused = false;
    bool quit = false;
    while (!quit) {
        platform::WindowEvents ev;
        window->pollEvents(app.world().input(), ev);
        if (ev.quitRequested) break;
        if (ev.overlayToggled) renderer->toggleOverlay();
        if (ev.muteToggled) app.toggleMute();
        if (ev.pauseRequested() && !paused && !shooting) {
            paused = true;
            app.pause(true);
        }
        if (ev.resumeRequested() && paused) {
            paused = false;
            app.pause(false);
            last = clock::now();
        }
        if (paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            continue;
        }
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        if (shooting || options.dt) dt = float(options.dt.value_or(1.0 / 60.0));

        sceneRenderer.setScreenSize(window->drawableSize());
        app.frame(dt);
        app.setRenderStats(renderer->lastStats());
        bool lastFrame = app.limitReached();
        if ((shooting && lastFrame) || ev.screenshotRequested) {
            std::string path = shooting ? options.screenshot : "stackrunner-screenshot.png";
            if (!renderer->screenshot(path, error)) {
                std::cerr << "stackrunner: --screenshot: " << error << "\n";
                return 2;
            }
            Log::info("screenshot written to " + path);
        }
        window->swap();
        if (lastFrame) quit = true;
        if (!shooting) {
            // Setting the target restarts the cap's schedule: only when the game changed it.
            if (app.world().clock().targetFrameRate != targetRate) {
                targetRate = app.world().clock().targetFrameRate;
                cap.setTarget(targetRate);
            }
            cap.wait();
        }
    }
    app.world().removeSystem(&sceneRenderer);
    if (!app.finish(error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    return 0;
}

}  // namespace sr::app
