/*
 * Runs the game frame by frame until the window closes, the quit key is pressed with the menu
 * open, or the client says it is finished. A pass polls events and applies them to the client,
 * measures the frame time, runs the frame, takes a screenshot if one is due, presents, and waits
 * for the cap. While paused, a pass ends after the events. A screenshot run ignores pause and menu
 * requests, skips the cap and uses a fixed frame time.
 */
#include "platform/sdl/app_loop.h"

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "platform/sdl/frame_cap.h"
#include "platform/sdl/window.h"

namespace sr::platform {

bool runLoop(Window& window, LoopClient& client, const LoopSettings& settings, std::string& error) {
    const bool shooting = !settings.screenshot.empty();
    int targetRate = client.targetFrameRate();
    FrameCap cap(targetRate);
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    bool paused = false;
    bool quit = false;
    while (!quit) {
        WindowEvents ev;
        window.pollEvents(client.input(), ev);
        if (ev.quitRequested) break;
        if (ev.overlayToggled) client.toggleOverlay();
        if (ev.menuToggled && !shooting) client.toggleMenu();
        if (ev.quitKey && client.menuOpen()) break;
        if (ev.muteToggled) client.toggleMute();
        if (ev.pauseRequested() && !paused && !shooting) {
            paused = true;
            client.pause(true);
        }
        // Checked after the pause, so when one poll brings both requests the client gets both
        // calls and the game ends up running.
        if (ev.resumeRequested() && paused) {
            paused = false;
            client.pause(false);
            // Time spent paused must not count: without this, a ten-second pause would reach the
            // game as one ten-second frame.
            last = clock::now();
        }
        if (paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            continue;
        }
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        // A fixed step replaces the measured time; a screenshot run without settings.dt uses 1/60
        // s.
        if (shooting || settings.dt) dt = float(settings.dt.value_or(1.0 / 60.0));

        client.setStick(window.stickX());
        client.frame(dt, window.drawableSize());
        bool lastFrame = client.finished();
        if (shooting && lastFrame) {
            if (!client.screenshot(settings.screenshot, error)) {
                error = "--screenshot: " + error;
                return false;
            }
            Log::info("screenshot written to " + settings.screenshot);
        } else if (ev.screenshotRequested && !shooting) {
            // A shot the player asked for: a failure is shown and logged, and the game goes on.
            std::string shotError;
            std::string path = client.screenshotFile(shotError);
            if (!path.empty() && client.screenshot(path, shotError)) {
                Log::info("screenshot written to " + path);
            } else {
                Log::error("screenshot: " + shotError);
            }
            client.screenshotTaken(path, shotError);
        }
        window.swap();
        window.startControllers();
        // Acted on only here, so the final frame is presented too.
        if (lastFrame) quit = true;
        if (!shooting) {
            // Setting the target restarts the cap's schedule: only when the game changed it.
            if (client.targetFrameRate() != targetRate) {
                targetRate = client.targetFrameRate();
                cap.setTarget(targetRate);
            }
            cap.wait();
        }
    }
    return true;
}

}  // namespace sr::platform
