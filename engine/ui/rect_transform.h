#pragma once
// UI layout. A Canvas is the root of a screen-space UI: its origin is the centre of the screen and,
// at scale 1, one unit is one pixel. Each element under it has a RectTransform: anchors (min and
// max, fractions of the parent's rect), a pivot, and a size; its position is the object's local
// position (x, y), the pivot's offset from the anchor point, in the parent's units. The object's
// local scale scales the element about its pivot (rotation is not used by the layout).
//
// Screen coordinates are pixels with (0, 0) at the bottom-left corner, as sr::Input reports them.

#include <optional>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sr {

class TypeRegistry;
class Canvas;

struct ScreenRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Where an element sits on screen this frame, and how its own units map to pixels.
struct UiFrame {
    ScreenRect rect;
    glm::vec2 pivot{0.0f};       // the pivot, pixels
    glm::vec2 unitPixels{1.0f};  // pixels per unit of this element's children
    const Canvas* canvas = nullptr;
};

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f};  // size beyond the anchors' span, in the parent's units

    // The local position's x and y.
    glm::vec2 anchoredPosition() const;
    void setAnchoredPosition(glm::vec2 p);
    void setAnchors(glm::vec2 min, glm::vec2 max) { anchorMin = min, anchorMax = max; }

    // This frame's layout (from the current screen size); empty when not under a Canvas.
    std::optional<UiFrame> frame() const;
    std::optional<ScreenRect> screenRect() const;
    // Screen pixels to coordinates relative to this element's pivot in its own units, and back.
    std::optional<glm::vec2> screenToLocal(glm::vec2 screen) const;
    std::optional<glm::vec2> localToScreen(glm::vec2 local) const;
    // Whether the screen point lies inside the element's rect.
    bool containsScreenPoint(glm::vec2 screen) const;

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);
};

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;                      // ConstantPixelSize: pixels per unit
    glm::vec2 referenceResolution{1080.0f, 1920.0f};  // ScaleWithScreenSize: the authored screen
    float matchWidthOrHeight = 0.0f;               // 0 fits the width, 1 the height, between: blend
    // Instead of the blend, the smaller of the two ratios: the whole reference rect stays on any
    // screen shape (a phone layout on a tall phone and on a wide desktop window alike).
    bool expand = false;
    int sortingOrder = 0;                          // canvases draw in ascending order

    // Pixels per canvas unit on a screen of this size.
    float pixelsPerUnit(glm::vec2 screen) const;
    // The canvas fills the screen; its pivot is the centre.
    UiFrame rootFrame(glm::vec2 screen) const;
    glm::vec2 screenSize() const;
    // Screen pixels to canvas-local units (origin at the centre of the screen) and back.
    glm::vec2 screenToCanvas(glm::vec2 screen) const;
    glm::vec2 canvasToScreen(glm::vec2 local) const;

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);
};

// The root canvas an object is drawn under (the topmost Canvas among it and its ancestors), if any.
Canvas* rootCanvasOf(GameObject& object);
// Lays out `child` inside its parent's frame (an object without a RectTransform fills its parent,
// offset by its local position).
UiFrame childFrame(const UiFrame& parent, GameObject& child);
// The frame of `object`, laid out downwards from `root` (the object itself or an ancestor) whose
// frame is `rootFrame`: the same arithmetic, in the same order, as a walk from the root down.
UiFrame frameBelow(GameObject& object, GameObject& root, const UiFrame& rootFrame);
// The frame of any object under a canvas.
std::optional<UiFrame> uiFrameOf(GameObject& object);

}  // namespace sr
