/*
 * Turns pointer events into a button's tint and its click calls, and into data-bound calls for a
 * trigger. The event system reads each component's event mask to pick a target, then delivers the
 * event to it. A button keeps hover and press flags from those events and derives its tint from
 * them, while a trigger keeps no state and runs the list bound to the event.
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/ui/graphics.h"

namespace sr {

void Button::setInteractable(bool b) {
    interactable = b;
    refreshTint();
}

void Button::click() {
    // Checked here rather than in the event handler, so calls from code and data obey it too.
    if (!interactable || !isActiveAndEnabled()) return;
    // Buttons that press each other in a ring (A calls B's Click, B calls A's) would never end.
    if (clicking_) {
        Log::error("button '" + gameObject().name() + "' was pressed again by its own click; ignored");
        return;
    }
    clicking_ = true;
    invokeAll(world(), onClick, this);
    // A copy, so a listener may add or remove listeners without upsetting the loop. It is taken
    // after the bound calls, so listeners they add still run in this click.
    auto listeners = listeners_;
    for (auto& fn : listeners) fn();
    clicking_ = false;
}

// The mask ignores `interactable`: a disabled button still claims the click, which would otherwise
// go to a handler further up the parent chain.
unsigned Button::pointerEvents() const {
    return PointerEventKind::Enter | PointerEventKind::Exit | PointerEventKind::Down | PointerEventKind::Up |
           PointerEventKind::Click;
}

void Button::onPointerEvent(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEventKind::Enter: hovered_ = true; break;
        case PointerEventKind::Exit: hovered_ = false; break;
        case PointerEventKind::Down: pressed_ = true; break;
        // Up is sent before Click, so the press is already over when the click's calls run.
        case PointerEventKind::Up: pressed_ = false; break;
        case PointerEventKind::Click: click(); break;
        default: break;
    }
    refreshTint();
}

void Button::onDisable() {
    // A disabled component is sent no Exit or Up, so flags left set would still show when it is
    // enabled again.
    hovered_ = pressed_ = false;
    refreshTint();
}

void Button::refreshTint() {
    Graphic* g = gameObject().getComponent<Graphic>();
    if (!g) return;
    // The first match wins: held and hovered gives the pressed tint, and not interactable beats
    // both.
    if (!interactable) g->tint = disabledColor;
    else if (pressed_) g->tint = pressedColor;
    else if (hovered_) g->tint = highlightedColor;
    else g->tint = normalColor;
}

void Button::reflect(TypeRegistry& r) {
    TypeBuilder<Button>(r, "Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("normalColor", &Button::normalColor)
        .field("highlightedColor", &Button::highlightedColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .op("Click", &Button::click)
        .op("SetInteractable", &Button::setInteractable);
}

// An event with an empty list is not claimed, so it can reach an ancestor that handles it.
unsigned EventTrigger::pointerEvents() const {
    unsigned m = 0;
    if (!pointerEnter.empty()) m |= unsigned(PointerEventKind::Enter);
    if (!pointerExit.empty()) m |= unsigned(PointerEventKind::Exit);
    if (!pointerDown.empty()) m |= unsigned(PointerEventKind::Down);
    if (!pointerUp.empty()) m |= unsigned(PointerEventKind::Up);
    if (!pointerClick.empty()) m |= unsigned(PointerEventKind::Click);
    if (!drag.empty()) m |= unsigned(PointerEventKind::Drag);
    return m;
}

void EventTrigger::onPointerEvent(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEventKind::Enter: invokeAll(world(), pointerEnter, this); break;
        case PointerEventKind::Exit: invokeAll(world(), pointerExit, this); break;
        case PointerEventKind::Down: invokeAll(world(), pointerDown, this); break;
        case PointerEventKind::Up: invokeAll(world(), pointerUp, this); break;
        case PointerEventKind::Click: invokeAll(world(), pointerClick, this); break;
        case PointerEventKind::Drag: invokeAll(world(), drag, this); break;
    }
}

void EventTrigger::reflect(TypeRegistry& r) {
    TypeBuilder<EventTrigger>(r, "EventTrigger")
        .field("pointerEnter", &EventTrigger::pointerEnter)
        .field("pointerExit", &EventTrigger::pointerExit)
        .field("pointerDown", &EventTrigger::pointerDown)
        .field("pointerUp", &EventTrigger::pointerUp)
        .field("pointerClick", &EventTrigger::pointerClick)
        .field("drag", &EventTrigger::drag);
}

}  // namespace sr
