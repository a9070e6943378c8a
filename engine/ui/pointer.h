#pragma once
// Pointer events on UI elements. The EventSystem hit-tests the pointer against raycast-target
// graphics, topmost first, and sends events to components that implement PointerHandler on the
// hit object or, bubbling up, the nearest ancestor that handles that event.

#include <glm/glm.hpp>

namespace sr {

class GameObject;

enum class PointerEventKind : unsigned {
    Enter = 1u << 0,
    Exit = 1u << 1,
    Down = 1u << 2,
    Up = 1u << 3,
    Click = 1u << 4,
    Drag = 1u << 5,  // each frame the pointer moves while held, to the object that took the press
};
inline unsigned operator|(PointerEventKind a, PointerEventKind b) { return unsigned(a) | unsigned(b); }
inline unsigned operator|(unsigned a, PointerEventKind b) { return a | unsigned(b); }

struct PointerEvent {
    PointerEventKind kind = PointerEventKind::Enter;
    glm::vec2 position{0.0f};  // screen pixels, bottom-left origin
    glm::vec2 delta{0.0f};     // movement since the last frame
    glm::vec2 pressPosition{0.0f};
    GameObject* hit = nullptr;  // the object under the pointer (may be a child of the receiver)
};

// Mixed into a Component. `pointerEvents()` says which kinds it wants (a mask of PointerEventKind).
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual unsigned pointerEvents() const = 0;
    virtual void onPointerEvent(const PointerEvent& e) = 0;
};

}  // namespace sr
