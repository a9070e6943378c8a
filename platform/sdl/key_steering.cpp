#include "platform/sdl/key_steering.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input.h"

namespace sr::platform {

float KeySteering::direction(const Input& in) const {
    float d = 0.0f;
    if (in.keyHeld("left") || in.keyHeld("a")) d -= 1.0f;
    if (in.keyHeld("right") || in.keyHeld("d")) d += 1.0f;
    if (d == 0.0f && std::abs(stick_) >= kStickDeadZone) {
        // Past the dead zone the tilt scales the rate from nothing up to full.
        const float s = (std::abs(stick_) - kStickDeadZone) / (1.0f - kStickDeadZone);
        d = std::copysign(std::min(s, 1.0f), stick_);
    }
    return d;
}

void KeySteering::feed(Input& in, float dt) {
    const float d = direction(in);
    const bool wanted = d != 0.0f;
    if (!down_ && in.pointerHeld()) return;  // the mouse or a finger is dragging
    const float w = float(in.screenWidth()), h = float(in.screenHeight());
    if (wanted && !down_) {
        // Each steer starts at the middle of the screen; only the pointer's travel counts.
        pos_ = {w * 0.5f, h * 0.5f};
        in.pointerDown(pos_);
        down_ = true;
        return;
    }
    if (!down_) return;
    if (!wanted) {
        in.pointerUp(pos_);
        down_ = false;
        return;
    }
    pos_.x += d * kRate * w * dt;
    in.pointerMove(pos_);
}

}  // namespace sr::platform
