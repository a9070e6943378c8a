/*
 * Turns anchors, pivots and scales into pixel rectangles. uiFrameOf climbs from an object to the
 * outermost canvas, takes that canvas's frame for the current screen size, and frameBelow applies
 * childFrame once per level down to the object. The RectTransform queries build on that result and
 * come back empty, or false, when no canvas is found. Frames are not cached here: a query lays out
 * the whole chain again, so a changed anchor or screen size shows at once.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"

namespace sr {

namespace {
// Divides per axis; a zero divisor gives 0 on that axis instead of infinity or NaN, which would
// spread to every frame below.
glm::vec2 safeDiv(glm::vec2 a, glm::vec2 b) {
    return {b.x != 0.0f ? a.x / b.x : 0.0f, b.y != 0.0f ? a.y / b.y : 0.0f};
}
}  // namespace

template <>
struct EnumNames<CanvasScaleMode> {
    static constexpr const char* names[] = {"ConstantPixelSize", "ScaleWithScreenSize"};
};

glm::vec2 RectTransform::anchoredPosition() const { return glm::vec2(transform().localPosition()); }

// Keeps the local z, since the layout owns only x and y.
void RectTransform::setAnchoredPosition(glm::vec2 p) {
    transform().setLocalPosition(glm::vec3(p, transform().localPosition().z));
}

std::optional<UiFrame> RectTransform::frame() const { return uiFrameOf(gameObject()); }

std::optional<ScreenRect> RectTransform::screenRect() const {
    auto f = frame();
    if (!f) return std::nullopt;
    return f->rect;
}

// Inverse of localToScreen, except on an axis scaled to zero, where the result is 0 because many
// local points share one pixel.
std::optional<glm::vec2> RectTransform::screenToLocal(glm::vec2 screen) const {
    auto f = frame();
    if (!f) return std::nullopt;
    return safeDiv(screen - f->pivot, f->unitPixels);
}

std::optional<glm::vec2> RectTransform::localToScreen(glm::vec2 local) const {
    auto f = frame();
    if (!f) return std::nullopt;
    return f->pivot + local * f->unitPixels;
}

bool RectTransform::containsScreenPoint(glm::vec2 screen) const {
    auto r = screenRect();
    return r && r->contains(screen);
}

void RectTransform::reflect(TypeRegistry& r) {
    TypeBuilder<RectTransform>(r, "RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

float Canvas::pixelsPerUnit(glm::vec2 screen) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    // A zero size would put zero or infinity into the ratios and logarithms below, so the scale
    // falls back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    // With a 1080x1920 reference on a 1920x1080 screen the ratios are 1.78 and 0.5625; taking
    // 0.5625 keeps the full height visible.
    if (expand) return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    // Blend the width and height ratios in log space, so 2x wider and 2x shorter meet at 1.
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // For a 1080x1920 reference on a 2160x960 screen, lw is 1 and lh is -1; at m = 0.5 the blend
    // is 0 and the scale 1, where a plain average of 2 and 0.5 would give 1.25.
    float lw = std::log2(screen.x / referenceResolution.x), lh = std::log2(screen.y / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

glm::vec2 Canvas::screenSize() const {
    const Input& in = world().input();
    return glm::vec2(float(in.screenWidth()), float(in.screenHeight()));
}

UiFrame Canvas::rootFrame(glm::vec2 screen) const {
    UiFrame f;
    f.rect = {glm::vec2(0.0f), screen};
    f.pivot = screen * 0.5f;
    f.unitPixels = glm::vec2(pixelsPerUnit(screen));
    f.canvas = this;
    return f;
}

glm::vec2 Canvas::screenToCanvas(glm::vec2 screen) const {
    glm::vec2 s = screenSize();
    return (screen - s * 0.5f) / pixelsPerUnit(s);
}

glm::vec2 Canvas::canvasToScreen(glm::vec2 local) const {
    glm::vec2 s = screenSize();
    return s * 0.5f + local * pixelsPerUnit(s);
}

void Canvas::reflect(TypeRegistry& r) {
    TypeBuilder<Canvas>(r, "Canvas")
        .field("scaleMode", &Canvas::scaleMode)
        .field("scaleFactor", &Canvas::scaleFactor)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("expand", &Canvas::expand)
        .field("sortingOrder", &Canvas::sortingOrder);
}

// The climb does not stop at the first canvas: a later, higher one overwrites it, so the outermost
// wins.
Canvas* rootCanvasOf(GameObject& object) {
    Canvas* found = nullptr;
    for (Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = object.world().componentOf<Canvas>(t->gameObject())) found = c;
    return found;
}

UiFrame childFrame(const UiFrame& parent, GameObject& child) {
    // Without a RectTransform an object fills its parent, moved by its local position and scaled
    // by its local scale like any element (anchors stretched, no extra size, pivot centred).
    const RectTransform* rt = child.world().componentOf<RectTransform>(child);
    const glm::vec2 anchorMin = rt ? rt->anchorMin : glm::vec2(0.0f), anchorMax = rt ? rt->anchorMax : glm::vec2(1.0f);
    const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f), sizeDelta = rt ? rt->sizeDelta : glm::vec2(0.0f);
    // A parent scaled to nothing (a pop-in animation's first frame) has no room for children.
    const glm::vec2 parentUnits = safeDiv(parent.rect.size(), parent.unitPixels);
    // Example on one axis: a parent 200 pixels wide from 0 at 2 pixels per unit is 100 units. With
    // both anchors and the pivot at 0.5, sizeDelta 100 and local x 10, the anchor point is 50 and
    // the pivot 60 units, or pixel 120; the rect runs from 20 to 220.
    const glm::vec2 amin = anchorMin * parentUnits, amax = anchorMax * parentUnits;
    const glm::vec2 size = (amax - amin) + sizeDelta;
    const glm::vec2 anchorPoint = amin + (amax - amin) * pivot;
    const glm::vec2 pivotUnits = anchorPoint + glm::vec2(child.transform().localPosition());
    UiFrame f;
    f.canvas = parent.canvas;
    f.pivot = parent.rect.min + pivotUnits * parent.unitPixels;
    // The child's own scale enters only here, after the pivot is placed in the parent's units, so
    // scaling resizes the element and its children without moving its pivot.
    f.unitPixels = parent.unitPixels * glm::vec2(child.transform().localScale());
    glm::vec2 a = f.pivot - pivot * size * f.unitPixels;
    glm::vec2 b = a + size * f.unitPixels;
    // A negative scale or size swaps the corners; sorting them keeps min at or below max, which
    // ScreenRect::contains relies on.
    f.rect = {glm::min(a, b), glm::max(a, b)};
    return f;
}

// Climbs to root first and lays out on the way back, so each parent frame is ready before its
// child's. root must be the object or an ancestor, as nothing else ends the climb.
UiFrame frameBelow(GameObject& object, GameObject& root, const UiFrame& rootFrame) {
    if (&object == &root) return rootFrame;
    return childFrame(frameBelow(object.transform().parent()->gameObject(), root, rootFrame), object);
}

std::optional<UiFrame> uiFrameOf(GameObject& object) {
    // The outermost canvas is the root; everything above it is ignored. Walked in place: the HUD
    // asks for frames during play.
    Canvas* root = nullptr;
    for (Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) root = c;
    if (!root) return std::nullopt;
    return frameBelow(object, root->gameObject(), root->rootFrame(root->screenSize()));
}

}  // namespace sr
