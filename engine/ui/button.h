#pragma once
// Button: a click target. Clicks run the calls bound in data ("onClick") and then the C++
// listeners added by code. A button that is not interactable takes no clicks (it still blocks the
// pointer, as its image is still there) and shows its disabled tint.
//
// EventTrigger: binds any pointer event of its object to calls in data (the touch pad guide binds
// "pointerDown", "drag" and "pointerUp").

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/color.h"
#include "engine/ui/pointer.h"
#include "engine/ui/ui_call.h"

namespace sr {

class TypeRegistry;
class Graphic;

class Button : public Component, public PointerHandler {
public:
    bool interactable = true;
    std::vector<UiCall> onClick;
    // Colour transition of the Graphic on the same object (a multiplier of its own colour).
    Color normalColor{glm::vec4(1.0f)};
    Color highlightedColor{glm::vec4(0.96f, 0.96f, 0.96f, 1.0f)};
    Color pressedColor{glm::vec4(0.78f, 0.78f, 0.78f, 1.0f)};
    Color disabledColor{glm::vec4(0.78f, 0.78f, 0.78f, 0.5f)};

    // Runs after the bound calls, in the order added.
    void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    void setInteractable(bool b);
    // What a click does (also callable from code, e.g. a key that presses the button).
    void click();

    unsigned pointerEvents() const override;
    void onPointerEvent(const PointerEvent& e) override;
    void onEnable() override { refreshTint(); }
    void onDisable() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);

private:
    void refreshTint();
    std::vector<std::function<void()>> listeners_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool clicking_ = false;
};

class EventTrigger : public Component, public PointerHandler {
public:
    std::vector<UiCall> pointerEnter, pointerExit, pointerDown, pointerUp, pointerClick, drag;

    unsigned pointerEvents() const override;
    void onPointerEvent(const PointerEvent& e) override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);
};

}  // namespace sr
