#pragma once
// Input state for one frame, fed by the platform (window events) or by a scripted timeline.
// The platform calls the feed functions between frames; the engine calls beginFrame() at the start
// of each frame so that "went down/up this frame" flags cover exactly the events since the last frame.
// Pointer positions are pixels with (0, 0) at the bottom-left corner of the screen.

#include <string>
#include <unordered_set>

#include <glm/glm.hpp>

namespace sr {

// Sees every event fed to an Input, in the order fed (a recorder of what a person did).
class InputTap {
public:
    enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, ScreenSize };
    virtual ~InputTap() = default;
    // `pos` for pointer events, `key` for key events, `size` for a changed screen size.
    virtual void fed(Kind kind, glm::vec2 pos, const std::string& key, glm::ivec2 size) = 0;
};

class Input {
public:
    // --- feeding (platform or script) ---
    void pointerDown(glm::vec2 pos);
    void pointerMove(glm::vec2 pos);
    void pointerUp(glm::vec2 pos);
    // Key names are lower-case SDL-style names: "space", "escape", "f3", "m", "a"...
    void keyDown(const std::string& key);
    void keyUp(const std::string& key);
    void setScreenSize(int width, int height);
    // Not owned; null for none. Only a size that changes is reported.
    void setTap(InputTap* tap) { tap_ = tap; }

    // Called by the engine at the start of each frame: events fed since the previous call become
    // this frame's "down"/"up" flags.
    void beginFrame();

    // --- reading (game code) ---
    bool pointerWentDown() const { return downThisFrame_; }
    bool pointerHeld() const { return heldThisFrame_; }
    bool pointerWentUp() const { return upThisFrame_; }
    // Position of the primary pointer, pixels, bottom-left origin; third component always 0.
    glm::vec3 pointerPosition() const { return glm::vec3(pos_, 0.0f); }
    bool keyWentDown(const std::string& key) const { return keysDownThisFrame_.count(key) > 0; }
    bool keyHeld(const std::string& key) const { return keysHeld_.count(key) > 0; }
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

private:
    glm::vec2 pos_{0.0f};
    bool held_ = false;
    bool downThisFrame_ = false, upThisFrame_ = false;
    bool pendingDown_ = false, pendingUp_ = false;
    bool heldThisFrame_ = false;
    std::unordered_set<std::string> keysHeld_, keysDownThisFrame_, pendingKeysDown_;
    int width_ = 1080, height_ = 1920;
    InputTap* tap_ = nullptr;
};

}  // namespace sr
