#include "engine/core/input.h"

namespace sr {

void Input::pointerDown(glm::vec2 pos) {
    pos_ = pos;
    pendingDown_ = true;
    held_ = true;
}

void Input::pointerMove(glm::vec2 pos) { pos_ = pos; }

void Input::pointerUp(glm::vec2 pos) {
    pos_ = pos;
    pendingUp_ = true;
    held_ = false;
}

void Input::keyDown(const std::string& key) {
    if (!keysHeld_.count(key)) pendingKeysDown_.insert(key);
    keysHeld_.insert(key);
}

void Input::keyUp(const std::string& key) { keysHeld_.erase(key); }

void Input::setScreenSize(int width, int height) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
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
    keysDownThisFrame_.swap(pendingKeysDown_);
    pendingKeysDown_.clear();
}

}  // namespace sr
