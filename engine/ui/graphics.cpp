/*
 * Registers the fields and operations of Graphic, Image and Text. Image and Text name Graphic as
 * their base, so colour, raycast flag and shadow are listed once. The run-time tint is not
 * registered.
 */
#include "engine/ui/graphics.h"

#include <algorithm>
#include <cmath>

#include "engine/data/type_builder.h"

namespace sr {

// Names stand in enumerator order: entry 3, Radial360, matches FillKind value 3, so a new kind
// needs its name at the same position.
template <>
struct EnumNames<render::FillKind> {
    static constexpr const char* names[] = {"None", "Horizontal", "Vertical", "Radial360"};
};
template <>
struct EnumNames<render::TextAlign> {
    static constexpr const char* names[] = {"Left", "Center", "Right"};
};

void Image::setFillAmount(float f) { fillAmount_ = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f; }

void Graphic::reflect(TypeRegistry& r) {
    TypeBuilder<Graphic>(r, "Graphic")
        .field("color", &Graphic::color)
        .field("raycastTarget", &Graphic::raycastTarget)
        .field("shadowColor", &Graphic::shadowColor);
}

void Image::reflect(TypeRegistry& r) {
    TypeBuilder<Image>(r, "Image")
        .base<Graphic>()
        .field("sprite", &Image::sprite)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount_, &Image::setFillAmount)
        .field("fillFromEnd", &Image::fillFromEnd)
        .field("cornerRadius", &Image::cornerRadius)
        .op("SetFillAmount", &Image::setFillAmount);
}

void Text::reflect(TypeRegistry& r) {
    TypeBuilder<Text>(r, "Text")
        .base<Graphic>()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold)
        .field("shrinkToFit", &Text::shrinkToFit)
        .op("SetText", &Text::setText);
}

}  // namespace sr
