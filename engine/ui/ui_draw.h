#pragma once
// The UI part of the frame data (see engine/render/render_list.h): every canvas's images and
// labels as screen rectangles, back to front. Built here from the canvases; the renderer only
// reads it.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/data/texture.h"

namespace sr {
class World;
}  // namespace sr

namespace sr::render {

enum class FillKind : uint8_t { None, Horizontal, Vertical, Radial360 };
enum class TextAlign : uint8_t { Left, Center, Right };

// One UI element in screen pixels, drawn in list order (back to front).
struct UiDraw {
    glm::vec2 min{0.0f};  // bottom-left corner, pixels
    glm::vec2 max{0.0f};  // top-right corner, pixels
    glm::vec4 color{1.0f};
    TexturePtr sprite;    // null: a plain rectangle
    FillKind fill = FillKind::None;
    float fillAmount = 1.0f;  // [0, 1]
    bool fillFromEnd = false; // horizontal: from the right, vertical: from the top
    float cornerRadius = 0.0f;  // pixels; rounded rectangles for panels and buttons
    // A text label when non-empty: drawn inside [min, max] with the colour above.
    std::string text;
    float fontSize = 32.0f;  // pixels
    TextAlign align = TextAlign::Center;
    bool bold = false;
    bool shrinkToFit = false;  // one line wider than the rect is scaled down to its width
    // A soft drop shadow under the rect or the text (alpha 0: none), offset down and to the right.
    glm::vec4 shadowColor{0.0f};
};

}  // namespace sr::render

namespace sr {

// Appends every canvas's draws in draw order.
void buildUiDraws(World& world, std::vector<render::UiDraw>& out);

}  // namespace sr
