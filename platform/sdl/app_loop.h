#pragma once
// The windowed program's loop: the window's events feed the input and the lifecycle (pause,
// resume, mute, overlay, screenshot keys), the client runs and draws one frame, the window
// presents, and the frame cap paces it. The program plugs its game in through LoopClient.

#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace sr {
class Input;
}  // namespace sr

namespace sr::platform {

class Window;

class LoopClient {
public:
    virtual ~LoopClient() = default;
    virtual Input& input() = 0;
    // One frame of `dt` seconds, drawn at `drawableSize` pixels.
    virtual void frame(float dt, glm::ivec2 drawableSize) = 0;
    // The run's frame or time limit was reached with the frame just run.
    virtual bool finished() = 0;
    virtual void pause(bool paused) = 0;
    virtual void toggleMute() = 0;
    virtual void toggleOverlay() = 0;
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    // F12: where the shot goes (a new file; "" with `error` when none can be made), and what
    // came of it (`error` empty on success), for the client to show.
    virtual std::string screenshotFile(std::string& error) {
        error.clear();
        return "stackrunner-screenshot.png";
    }
    virtual void screenshotTaken(const std::string& /*path*/, const std::string& /*error*/) {}
    virtual int targetFrameRate() = 0;
    // The game controller's stick, sideways, each frame before it runs.
    virtual void setStick(float /*x*/) {}
    // The pause overlay (Esc): open or close it; Q quits while it is open.
    virtual void toggleMenu() {}
    virtual bool menuOpen() { return false; }
};

struct LoopSettings {
    // Non-empty: one exact picture is written here after the last frame; frames run at a fixed
    // step, never pause and are not capped.
    std::string screenshot;
    std::optional<double> dt;  // a fixed frame time in seconds, instead of the clock's
};

// Runs until the window closes or the client is finished. False with `error` when a screenshot
// cannot be written.
bool runLoop(Window& window, LoopClient& client, const LoopSettings& settings, std::string& error);

}  // namespace sr::platform
