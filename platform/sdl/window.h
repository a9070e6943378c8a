#pragma once
// The game's window with an OpenGL ES 3 context (no multisampling of its own: see
// RendererOptions::msaaSamples), and the translation of SDL's events into
// sr::Input and lifecycle flags. With no display (or when asked) it runs on SDL's offscreen
// video driver, which still gives a GL context, so screenshots and tests need no X server.
//
// A frame of the program, roughly:
//   WindowEvents ev;
//   window->pollEvents(input, ev);            // then world.frame(), which calls input.beginFrame()
//   if (ev.overlayToggled) renderer->toggleOverlay();
//   list.screenWidth/Height = window->drawableSize();
//   renderer->draw(list);
//   if (ev.screenshotRequested) renderer->screenshot(path, error);  // before swap
//   window->swap();
//   frameCap.wait();                          // vsync is not everywhere

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

struct SDL_Window;

namespace sr {
class Input;
}

namespace sr::platform {

struct WindowConfig {
    std::string title = "StackRunner";
    // A phone shape; scaled down to fit the desktop, keeping the shape.
    int width = 540;
    int height = 960;
    bool offscreen = false;   // force the offscreen driver even with a display
    bool vsync = true;        // when the driver offers it
    bool fullscreen = false;
    // Where the window's top-left goes on the desktop; centred when not given, or when the
    // place is on no display any more.
    std::optional<glm::ivec2> position;
};

// The window's size and place while windowed (not fullscreen), in desktop points: what is kept
// between launches.
struct WindowPlacement {
    std::optional<glm::ivec2> position;  // none while it was never seen windowed and was centred
    glm::ivec2 size{0};
};

// What happened to the app since the last poll. Flags are set, never cleared, by pollEvents, so
// the caller resets the struct (or makes a fresh one) each frame.
struct WindowEvents {
    bool quitRequested = false;    // window closed (or Back on a phone)
    bool menuToggled = false;      // Escape: the pause overlay opens or closes (desktop)
    bool quitKey = false;          // Q, which quits from the pause overlay
    bool focusLost = false;
    bool focusGained = false;
    bool minimized = false;        // or sent to the background on a phone
    bool restored = false;
    bool resized = false;          // the drawable size changed; Input already knows
    bool muteToggled = false;      // M
    bool overlayToggled = false;   // F3
    bool fullscreenToggled = false;  // F11 (already applied)
    bool screenshotRequested = false;  // F12

    // The game should pause while this frame's events say it went away.
    bool pauseRequested() const { return focusLost || minimized; }
    bool resumeRequested() const { return focusGained || restored; }
};

class Window {
public:
    // Opens the window and makes its context current. Returns null and fills `error` with what
    // failed (SDL's own message included) when no window or no GL ES 3 context can be had.
    static std::unique_ptr<Window> create(const WindowConfig& config, std::string& error);
    // Starts SDL's video as create() would (the driver's hint and environment variable, then the
    // subsystem), for the next create() to use. Call it before starting other threads when they
    // run while the window is made: it writes the environment, and SDL's video start may fork (a
    // session bus launched for it), which a process must not do while another thread holds a
    // lock the child needs. False with the reason in `error` when video cannot start.
    static bool startVideo(const WindowConfig& config, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains SDL's queue into `input` (pointer, keys, screen size) and `events`.
    void pollEvents(Input& input, WindowEvents& events);
    // Presents the back buffer. Take screenshots before this.
    void swap();
    // Makes this window's context current again (only needed with several windows).
    void makeCurrent();

    glm::ivec2 drawableSize() const;  // pixels, what the renderer draws
    glm::ivec2 windowSize() const;    // points, what the desktop sees
    bool offscreen() const { return offscreen_; }
    bool vsync() const { return vsync_; }
    bool fullscreen() const { return fullscreen_; }
    // The first game controller's left stick, sideways, -1 (left) to 1 (right); 0 with none.
    // Starts the game controllers (their stick steers); the loop does it once the first frame is
    // up, since looking for devices is no part of showing the game.
    void startControllers();
    float stickX() const { return stickX_; }
    void setFullscreen(bool on);
    // The last size and place the window had while windowed (kept through fullscreen).
    WindowPlacement placement() const { return placement_; }
    // The window's icon, from RGBA8 pixels with the top row first.
    void setIcon(int width, int height, const std::vector<std::uint8_t>& rgba);
    // GL_RENDERER and GL_VERSION, for the log.
    std::string glDescription() const;

private:
    Window() = default;
    void releasePointer(Input& input);
    void handleKey(const std::string& name, bool down, bool repeat, Input& input,
                   WindowEvents& events);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool vsync_ = false;
    bool fullscreen_ = false;
    // The finger that drives the pointer, while one is down (phones report several).
    long long primaryFinger_ = -1;
    bool mouseDown_ = false;
    glm::vec2 lastPointer_{0.0f};
    void notePlacement();
    WindowPlacement placement_;
    void* controller_ = nullptr;  // SDL_GameController, the one that steers
    bool controllersStarted_ = false;
    float stickX_ = 0.0f;
};

}  // namespace sr::platform
