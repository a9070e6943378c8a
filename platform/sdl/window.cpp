#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/core/input.h"
#include "platform/sdl/pointer_mapping.h"

namespace sr::platform {
namespace {

bool haveDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::string lowerKeyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

// The window's framebuffer has no multisampling: the renderer draws the 3D scene into a
// multisampled buffer of its own and resolves it here, so that the UI after it blends one sample
// a pixel (on a canvas, that asks the page for a context without antialiasing).
void setGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

}  // namespace

namespace {

// A video start made by startVideo() for the next create().
bool videoStartedAhead = false;

void prepareVideo(const WindowConfig& config) {
    const bool offscreen = config.offscreen || !haveDisplay();
    // The hint only matters before the video subsystem starts; an existing SDL_VIDEODRIVER wins
    // unless offscreen is forced.
    if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (offscreen && config.offscreen && !(driver && std::string(driver) == "offscreen"))
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // One pointer from mouse and finger alike: fingers do not fake mouse events (we map them
    // ourselves), and mouse events arrive as the pointer.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
}

bool initVideo(const WindowConfig& config, std::string& error) {
    const bool offscreen = config.offscreen || !haveDisplay();
    prepareVideo(config);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("window: SDL video could not start (driver ") +
                (offscreen ? "offscreen" : "default") + "): " + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace

bool Window::startVideo(const WindowConfig& config, std::string& error) {
    if (videoStartedAhead) return true;
    videoStartedAhead = initVideo(config, error);
    return videoStartedAhead;
}

std::unique_ptr<Window> Window::create(const WindowConfig& config, std::string& error) {
    const bool offscreen = config.offscreen || !haveDisplay();
    // The window owns one start of the subsystem (its destructor quits it): the one made ahead,
    // or its own.
    if (videoStartedAhead) videoStartedAhead = false;
    else if (!initVideo(config, error)) return nullptr;

    glm::ivec2 size{config.width > 0 ? config.width : 540, config.height > 0 ? config.height : 960};
    if (!offscreen) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            // Leave room for the title bar and panels.
            size = fitWindowSize(size, {usable.w - 16, usable.h - 64});
        }
    }

    // A kept place is used while some display still shows the window's title bar; a monitor
    // unplugged since would leave it out of sight.
    glm::ivec2 pos{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED)};
    if (config.position && !offscreen) {
        const SDL_Rect title{config.position->x, config.position->y, std::min(size.x, 200), 32};
        for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
            SDL_Rect bounds, overlap;
            if (SDL_GetDisplayUsableBounds(d, &bounds) == 0 && SDL_IntersectRect(&title, &bounds, &overlap) &&
                overlap.w >= std::min(title.w, 64) && overlap.h >= 16) {
                pos = *config.position;
                break;
            }
        }
    }

    std::unique_ptr<Window> w(new Window());
    w->offscreen_ = offscreen;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen && !offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    setGlAttributes();
    w->window_ = SDL_CreateWindow(config.title.c_str(), pos.x, pos.y, size.x, size.y, flags);
    if (w->window_) {
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (!w->context_) {
            SDL_DestroyWindow(w->window_);
            w->window_ = nullptr;
        }
    }
    if (!w->window_ || !w->context_) {
        error = std::string("window: no OpenGL ES 3.0 context (") +
                (offscreen ? "offscreen driver" : SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "no driver") +
                "): " + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Adaptive vsync first, then plain; headless drivers refuse both and the frame cap takes over.
    // The offscreen driver accepts a swap interval and then ignores it, so it never counts.
    w->vsync_ = config.vsync && !offscreen &&
                (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
    if (!config.vsync) SDL_GL_SetSwapInterval(0);
    w->fullscreen_ = (SDL_GetWindowFlags(w->window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // Until the window is seen windowed, its windowed size is the one it was asked for.
    w->placement_.size = size;
    if (pos != glm::ivec2(int(SDL_WINDOWPOS_CENTERED))) w->placement_.position = pos;
    if (!w->fullscreen_) w->notePlacement();
    return w;
}

void Window::startControllers() {
    if (controllersStarted_) return;
    controllersStarted_ = true;
    // Controllers are a bonus: without the subsystem the keys and the mouse still steer. Those
    // already plugged in arrive as added devices at the next poll.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        SDL_ClearError();
        controllersStarted_ = false;
    }
}

Window::~Window() {
    if (controller_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void Window::setFullscreen(bool on) {
    if (offscreen_) return;
    if (on && !fullscreen_) notePlacement();  // the windowed size and place to come back to
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void Window::notePlacement() {
    if (offscreen_ || fullscreen_) return;
    const Uint32 f = SDL_GetWindowFlags(window_);
    if (f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
    glm::ivec2 pos;
    SDL_GetWindowPosition(window_, &pos.x, &pos.y);
    placement_.position = pos;
    SDL_GetWindowSize(window_, &placement_.size.x, &placement_.size.y);
}

void Window::setIcon(int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

std::string Window::glDescription() const {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return "unknown GL";
    auto str = [&](unsigned int name) {
        const unsigned char* s = getString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(0x1F01 /* GL_RENDERER */) + ", " + str(0x1F02 /* GL_VERSION */);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::makeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void Window::handleKey(const std::string& name, bool down, bool repeat, Input& input,
                       WindowEvents& events) {
    if (!down) {
        input.keyUp(name);
        return;
    }
    if (repeat) return;
    input.keyDown(name);
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
    if (name == "escape" || name == "ac back") events.quitRequested = true;
#else
    // On the desktop Esc pauses under an overlay instead of leaving at once.
    if (name == "escape") events.menuToggled = true;
    if (name == "ac back") events.quitRequested = true;
    if (name == "q") events.quitKey = true;
#endif
    if (name == "m") events.muteToggled = true;
    if (name == "f3") events.overlayToggled = true;
    if (name == "f12") events.screenshotRequested = true;
    if (name == "f11") {
        setFullscreen(!fullscreen_);
        events.fullscreenToggled = true;
    }
}

void Window::releasePointer(Input& input) {
    // A press whose release will never reach us (the app lost focus mid-drag) ends here, so the
    // game does not see a finger held forever.
    if (mouseDown_ || primaryFinger_ >= 0) input.pointerUp(lastPointer_);
    mouseDown_ = false;
    primaryFinger_ = -1;
}

void Window::pollEvents(Input& input, WindowEvents& events) {
    const glm::ivec2 drawable = drawableSize();
    input.setScreenSize(drawable.x, drawable.y);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING: events.quitRequested = true; break;
            case SDL_APP_WILLENTERBACKGROUND:
                events.minimized = true;
                releasePointer(input);
                break;
            case SDL_APP_DIDENTERFOREGROUND: events.restored = true; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: events.quitRequested = true; break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        events.focusLost = true;
                        releasePointer(input);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: events.focusGained = true; break;
                    case SDL_WINDOWEVENT_MINIMIZED: events.minimized = true; break;
                    case SDL_WINDOWEVENT_RESTORED: events.restored = true; break;
                    // A browser tab going out of sight (and back).
                    case SDL_WINDOWEVENT_HIDDEN:
                        events.minimized = true;
                        releasePointer(input);
                        break;
                    case SDL_WINDOWEVENT_SHOWN: events.restored = true; break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        const glm::ivec2 d = drawableSize();
                        input.setScreenSize(d.x, d.y);
                        events.resized = true;
                        notePlacement();
                        break;
                    }
                    case SDL_WINDOWEVENT_MOVED: notePlacement(); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                handleKey(lowerKeyName(e.key.keysym.sym), e.type == SDL_KEYDOWN, e.key.repeat != 0,
                          input, events);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                const glm::vec2 p = windowPointToPixels({float(e.button.x), float(e.button.y)},
                                                        windowSize(), drawableSize());
                lastPointer_ = p;
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    mouseDown_ = true;
                    input.pointerDown(p);
                } else if (mouseDown_) {
                    mouseDown_ = false;
                    input.pointerUp(p);
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (!controller_ && SDL_IsGameController(e.cdevice.which))
                    controller_ = SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (controller_ &&
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(static_cast<SDL_GameController*>(controller_))) ==
                        e.cdevice.which) {
                    SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
                    controller_ = nullptr;
                    stickX_ = 0.0f;
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stickX_ = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                lastPointer_ = windowPointToPixels({float(e.motion.x), float(e.motion.y)}, windowSize(),
                                                   drawableSize());
                input.pointerMove(lastPointer_);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The mouse also shows up here (SDL_MOUSE_TOUCHID); it was handled above.
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                const glm::vec2 p = touchToPixels({e.tfinger.x, e.tfinger.y}, drawableSize());
                const long long finger = static_cast<long long>(e.tfinger.fingerId);
                if (finger == primaryFinger_ || primaryFinger_ < 0) lastPointer_ = p;
                if (e.type == SDL_FINGERDOWN) {
                    // The same finger down again means its lift was lost (focus went away
                    // mid-touch); take it as a fresh press rather than ignore it.
                    if (primaryFinger_ < 0 || finger == primaryFinger_) {
                        primaryFinger_ = finger;
                        input.pointerDown(p);
                    }
                } else if (finger == primaryFinger_) {
                    if (e.type == SDL_FINGERMOTION) {
                        input.pointerMove(p);
                    } else {
                        primaryFinger_ = -1;
                        input.pointerUp(p);
                    }
                }
                break;
            }
            default: break;
        }
    }
}

}  // namespace sr::platform
