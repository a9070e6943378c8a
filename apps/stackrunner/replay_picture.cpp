// A replay drawn offscreen with the real renderer, every frame, and its last frame written as a
// picture: what the recorded run looked like where it ended.

#include <iostream>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/run_modes.h"
#include "apps/stackrunner/scene_renderer.h"
#include "platform/gles/gles_renderer.h"
#include "platform/sdl/window.h"

namespace sr::app {

// The work sits in a lambda so that each early return still reaches endReplay, and so that the
// game, renderer and window are destroyed before the scratch folder is removed. The exit code
// starts at 2 and becomes 0 only after the picture is written and finish succeeds.
int runReplayPicture(const Options& options) {
    Replay replay;
    Options o;
    std::string error;
    if (!prepareReplay(options, replay, o, error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    int code = 2;
    [&] {
        platform::WindowConfig config;
        config.width = o.width;
        config.height = o.height;
        config.offscreen = true;
        StartTimes start;
        start.begin("window");
        auto window = platform::Window::create(config, error);
        if (!window) return void(std::cerr << "stackrunner: cannot open the offscreen surface: " << error << "\n");
        start.end("window");
        start.begin("renderer");
        auto renderer = gles::GlesRenderer::create(error);
        if (!renderer) return void(std::cerr << "stackrunner: cannot start the renderer: " << error << "\n");
        renderer->setFramesInFlight(0);  // each frame finished: the first one's time holds the GPU's part
        start.end("renderer");
        GameApp app;
        // The window and renderer were timed before the game existed, so their phases are copied
        // into its own start times here.
        app.startTimes().merge(start);
        app.playReplay(&replay);
        if (!app.start(o, error)) {
            std::cerr << "stackrunner: " << error << (error.empty() || error.back() == '\n' ? "" : "\n");
            return;
        }
        SceneRenderer scene(*renderer);
        app.world().addSystem(&scene);
        for (const ReplayFrame& f : replay.frames) {
            // The recorded input goes in before the frame that consumes it, and the frame runs
            // with its own recorded time, not a measured one.
            app.feedReplayFrame(f);
            scene.setScreenSize(window->drawableSize());
            app.frame(f.dt);
            app.setRenderStats(renderer->lastStats());
        }
        bool ok = renderer->screenshot(o.screenshot, error);
        // The scene is declared after the game and so is destroyed first; it is taken out of the
        // world here, before the error return too, so the world keeps no pointer to it.
        app.world().removeSystem(&scene);
        if (!ok) return void(std::cerr << "stackrunner: --screenshot: " << error << "\n");
        if (!app.finish(error)) return void(std::cerr << "stackrunner: " << error << "\n");
        code = 0;
    }();
    endReplay(options, o);
    return code;
}

}  // namespace sr::app
