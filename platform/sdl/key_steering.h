#pragma once
// Steering by keys and a game controller's stick, for a desktop without a touch screen. Held
// Left/Right (or A/D) and the stick's sideways tilt become a synthesised drag of the pointer: a
// press when steering starts (which also starts a run, like a tap), moves at a steady rate while
// it lasts, and a release when it ends. The game's player controller sees an ordinary drag.
// No SDL here: the headless runner steers through it as well.

#include <glm/glm.hpp>

namespace sr {
class Input;
}

namespace sr::platform {

class KeySteering {
public:
    // Screen widths per second at full tilt: the pace of a brisk thumb drag.
    static constexpr float kRate = 0.75f;
    // Stick tilt under this much is the stick at rest.
    static constexpr float kStickDeadZone = 0.2f;

    // The stick's sideways axis, -1 (left) to 1 (right); the window sets it from controller events.
    void setStick(float x) { stick_ = x; }
    float stick() const { return stick_; }
    // Feeds this frame's synthesised pointer events into `input`, before the frame runs. A real
    // drag in progress has the pointer to itself.
    void feed(Input& input, float dt);
    bool steering() const { return down_; }

private:
    float direction(const Input& input) const;

    float stick_ = 0.0f;
    bool down_ = false;
    glm::vec2 pos_{0.0f};
};

}  // namespace sr::platform
