#pragma once
// What a UI element shows: an Image (a sprite or a plain rect, with a fill) or a Text label.
// Both are Graphics: they have a colour and may be raycast targets for pointer events.

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/data/texture_asset.h"
#include "engine/ui/ui_draw.h"

namespace sr {

class TypeRegistry;

class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;
    Color shadowColor{glm::vec4(0.0f)};  // alpha 0: no shadow

    // A multiplier set at run time by a Button's colour transition; not authored.
    glm::vec4 tint{1.0f};

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);
};

class Image : public Graphic {
public:
    TextureAssetPtr sprite;
    render::FillKind fillMethod = render::FillKind::None;
    bool fillFromEnd = false;
    float cornerRadius = 0.0f;

    float fillAmount() const { return fillAmount_; }
    // Clamped to [0, 1].
    void setFillAmount(float f);

    void awake() override { setFillAmount(fillAmount_); }
    static void reflect(TypeRegistry& r);

private:
    float fillAmount_ = 1.0f;
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels on buttons must not swallow the button's clicks
    std::string text;
    float fontSize = 32.0f;  // canvas units
    render::TextAlign alignment = render::TextAlign::Center;
    bool bold = false;
    // A single line too wide for its rect is drawn smaller to fit instead of spilling out
    // (a counter that can grow without bound, like the wallet).
    bool shrinkToFit = false;

    void setText(const std::string& t) { text = t; }
    static void reflect(TypeRegistry& r);
};

}  // namespace sr
