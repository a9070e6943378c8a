// The game in a window (or on an offscreen surface for --screenshot): the window and the GL
// renderer are set up here, the loop is platform/sdl's, and the renderer draws the frame data in
// the frame's render stage.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <iostream>
#include <system_error>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/run_modes.h"
#include "apps/stackrunner/scene_renderer.h"
#include "engine/core/log.h"
#include "platform/gles/font_atlas.h"
#include "platform/gles/gles_renderer.h"
#include "platform/gles/image_io.h"
#include "platform/sdl/desktop_settings.h"
#include "platform/sdl/sdl_mixer.h"
#include "platform/sdl/user_folders.h"
#include "platform/sdl/app_loop.h"
#include "platform/sdl/window.h"

namespace sr::app {

namespace {

// "~/Pictures" reads better in a small message than "/home/someone/Pictures".
std::string homeShortened(const std::string& path) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return path;
    const std::string h = home;
    if (path == h) return "~";
    if (path.rfind(h + "/", 0) == 0) return "~" + path.substr(h.size());
    return path;
}

// The program's icon (the large app badge of the content) on the window; none is no harm.
void setWindowIcon(platform::Window& window, const std::filesystem::path& contentRoot) {
    gles::Image icon;
    std::string error;
    if (!gles::readPng((contentRoot / "icons" / "icon_1.png").string(), icon, error)) {
        Log::warn("window icon: " + error);
        return;
    }
    // Rows come bottom first; SDL wants the top row first.
    std::vector<std::uint8_t> rows(icon.rgba.size());
    const size_t stride = size_t(icon.width) * 4;
    for (int y = 0; y < icon.height; ++y)
        std::copy_n(&icon.rgba[size_t(icon.height - 1 - y) * stride], stride, &rows[size_t(y) * stride]);
    window.setIcon(icon.width, icon.height, rows);
}

// Runs `job` on a thread of its own, or here when it is waited for where no thread can be had.
// The thread (and the threads it starts) yields to the main thread, whose context creation is
// what the first frame waits for: loading has time to spare beside it, the context has none.
template <class Job>
auto aside(Job job) -> std::future<decltype(job())> {
    try {
        return std::async(std::launch::async, [job]() mutable {
#ifdef __linux__
            setpriority(PRIO_PROCESS, 0, 10);  // this thread only: Linux keeps the nice value per thread
#endif
            return job();
        });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, job);
    }
}

}  // namespace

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
    // A window for a person keeps its size, place, fullscreen and mute between launches; an
    // exact picture or a headless run neither reads nor writes them.
    const bool keepSettings = !shooting && !options.headless;
    platform::DesktopSettings kept;
    std::string settingsPath;
    if (keepSettings) {
        const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        settingsPath = (std::filesystem::path(dataDir) / platform::kDesktopSettingsFile).string();
        std::string warning;
        kept = platform::loadDesktopSettings(settingsPath, warning);
        if (!warning.empty()) std::cerr << "stackrunner: " << warning << "\n";
        if (!options.sizeGiven) {
            if (kept.size) config.width = kept.size->x, config.height = kept.size->y;
            config.position = kept.position;
        }
        config.fullscreen = options.fullscreen.value_or(kept.fullscreen);
    }
    // A screenshot is one exact picture: no window needed, and no smoothing that varies by driver.
    if (shooting || options.headless) config.offscreen = true;
    std::string error;
    StartTimes start;
    start.begin("window");
    // Before the threads below: SDL's video start writes the environment and may fork.
    if (!platform::Window::startVideo(config, error)) {
        std::cerr << "stackrunner: cannot open the window: " << error << "\n";
        return 2;
    }

    // Making the GL context is most of the driver's own start: meanwhile the game's content
    // loads and the font atlas is packed, each on a thread of its own. The content starts at the
    // size asked for; the window's drawable size (a display may be smaller, or denser) replaces
    // it before the first frame, as a resize would.
    Options o = options;
    o.width = config.width;
    o.height = config.height;
    // The game goes before the renderer and the window, as it always has.
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<gles::GlesRenderer> renderer;
    GameApp app;
    std::string contentError;
    gles::RendererOptions drawing;
    // The linked programs and the packed font atlas are kept with the saves, so a second start
    // compiles and packs none.
    const std::filesystem::path cacheDir =
        std::filesystem::path(options.dataDir.empty() ? defaultDataDir() : options.dataDir) / "cache";
    drawing.programCacheDir = (cacheDir / "programs").string();
    gles::FontAtlas font;
    std::string fontError;  // a font that fails is loaded again by the renderer, which says why
    auto fontJob = aside([&] { font.load(drawing.fontPath, drawing.boldFontPath, fontError, (cacheDir / "fonts").string()); });
    const bool sound = !options.headless && !shooting;
    auto contentJob = aside([&] {
        if (sound) platform::SdlMixer::preload();  // the sound library, so the device opens at once
        return app.start(o, contentError);
    });

    window = platform::Window::create(config, error);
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
    start.end("window");
    start.begin("renderer");
    fontJob.get();
    drawing.font = &font;
    renderer = gles::GlesRenderer::create(error, drawing);
    if (!renderer) {
        std::cerr << "stackrunner: cannot start the renderer: " << error << "\n";
        return 2;
    }
    Log::info("renderer: " + window->glDescription());
    // Offscreen nothing presents, so nothing else would pace the driver: wait for each frame,
    // which also puts the GPU's part into the frame's time.
    if (window->offscreen()) renderer->setFramesInFlight(0);
    renderer->setOverlayVisible(options.overlay);
    start.end("renderer");

    if (!contentJob.get()) {
        std::cerr << "stackrunner: " << contentError << (contentError.empty() || contentError.back() == '\n' ? "" : "\n");
        return 2;
    }
    app.startTimes().merge(start);
    const glm::ivec2 size = window->drawableSize();
    if (size != glm::ivec2(o.width, o.height)) app.world().input().setScreenSize(size.x, size.y);
    gles::GlesRenderer& drawer = *renderer;
    app.setFirstFrameFinish([&drawer] { drawer.finish(); });
    if (keepSettings) app.setMuted(kept.muted, false);
    if (!window->offscreen()) setWindowIcon(*window, app.content().root());
    SceneRenderer sceneRenderer(*renderer);
    app.world().addSystem(&sceneRenderer);
    app.setAudioOutput(sound);

    struct Client final : platform::LoopClient {
        GameApp& app;
        SceneRenderer& scene;
        gles::GlesRenderer& renderer;
        platform::Window& window;
        bool fullscreenShown = false;
        Client(GameApp& a, SceneRenderer& s, gles::GlesRenderer& r, platform::Window& w)
            : app(a), scene(s), renderer(r), window(w) {}
        Input& input() override { return app.world().input(); }
        void frame(float dt, glm::ivec2 drawableSize) override {
            scene.setScreenSize(drawableSize);
            app.frame(dt);
            app.setRenderStats(renderer.lastStats());
            // The pause overlay's fullscreen button, and its label following F11 too.
            if (app.takeFullscreenRequest()) window.setFullscreen(!window.fullscreen());
            if (window.fullscreen() != fullscreenShown) {
                fullscreenShown = window.fullscreen();
                app.setFullscreenShown(fullscreenShown);
            }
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
        std::string screenshotFile(std::string& err) override {
            folder = platform::picturesFolder();
            return platform::reserveScreenshotFile(folder, std::time(nullptr), err);
        }
        void screenshotTaken(const std::string& path, const std::string& err) override {
            if (err.empty()) {
                app.showNotice("Screenshot saved\n" + std::filesystem::path(path).filename().string() + "\nin " +
                               homeShortened(folder));
                return;
            }
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove(path, ec);  // the empty file reserved for it
            app.showNotice("Screenshot failed\n" + err);
        }
        std::string folder;
    } client(app, sceneRenderer, *renderer, *window);
    platform::LoopSettings loop;
    loop.screenshot = options.screenshot;
    loop.dt = options.dt;
    if (!platform::runLoop(*window, client, loop, error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    app.world().removeSystem(&sceneRenderer);
    if (keepSettings && !window->offscreen()) {
        platform::DesktopSettings now = kept;
        const platform::WindowPlacement placement = window->placement();
        // --size and --fullscreen/--windowed hold for this launch only; what the player changed
        // (resized, moved, F11, M) is kept.
        if (!options.sizeGiven) now.size = placement.size, now.position = placement.position;
        if (window->fullscreen() != config.fullscreen) now.fullscreen = window->fullscreen();
        now.muted = app.muted();
        if (!(now == kept) && !platform::saveDesktopSettings(settingsPath, now, error))
            std::cerr << "stackrunner: the window settings were not kept: " << error << "\n";
        app.setReportPart("window", {{"width", placement.size.x}, {"height", placement.size.y},
                                     {"fullscreen", window->fullscreen()}, {"muted", app.muted()}});
    }
    if (!app.finish(error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    return 0;
}

}  // namespace sr::app
