/*
 * Collects events as pending flags and key sets, which beginFrame turns into one frame's state;
 * the pointer position and held keys change as soon as they are fed.
 */
#include "engine/core/input.h"

namespace sr {

void Input::pointerDown(glm::vec2 pos) {
    if (tap_) tap_->fed(InputTap::Kind::PointerDown, pos, {}, {});
    pos_ = pos;
    pendingDown_ = true;
    held_ = true;
}

void Input::pointerMove(glm::vec2 pos) {
    if (tap_) tap_->fed(InputTap::Kind::PointerMove, pos, {}, {});
    pos_ = pos;
}

void Input::pointerUp(glm::vec2 pos) {
    if (tap_) tap_->fed(InputTap::Kind::PointerUp, pos, {}, {});
    pos_ = pos;
    pendingUp_ = true;
    held_ = false;
}

void Input::keyDown(const std::string& key) {
    if (tap_) tap_->fed(InputTap::Kind::KeyDown, {}, key, {});
    // Repeated keyDown calls for a key already held do not count as new presses.
    if (!keysHeld_.count(key)) pendingKeysDown_.insert(key);
    keysHeld_.insert(key);
}

void Input::keyUp(const std::string& key) {
    if (tap_) tap_->fed(InputTap::Kind::KeyUp, {}, key, {});
    // A pending press stays, so a key tapped between two frames reads as went down but not as
    // held.
    keysHeld_.erase(key);
}

void Input::setScreenSize(int width, int height) {
    const int w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    if (tap_ && (w != width_ || h != height_)) tap_->fed(InputTap::Kind::ScreenSize, {}, {}, {w, h});
    width_ = w;
    height_ = h;
}

void Input::beginFrame() {
    downThisFrame_ = pendingDown_;
    upThisFrame_ = pendingUp_;
    // A tap that went down and up between two frames still counts as held on its press frame,
    // so a quick tap is never lost.
    if (pendingDown_ && !held_) {
        heldThisFrame_ = true;
    } else {
        heldThisFrame_ = held_;
    }
    pendingDown_ = pendingUp_ = false;
    // After the swap pendingKeysDown_ holds the previous frame's presses, which must be cleared or
    // they would return next frame.
    keysDownThisFrame_.swap(pendingKeysDown_);
    pendingKeysDown_.clear();
}

}  // namespace sr
