/*
 * Flattens the canvases into one list of screen-space draws. Canvases are taken in draw order and
 * walked parent first, and each enabled Image or Text appends one entry, so list position alone
 * decides what covers what. Entries are added to out without clearing it. Sizes in canvas units
 * become pixels here through the element's frame.
 */
#include "engine/ui/ui_draw.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_walk.h"

namespace sr {

void buildUiDraws(World& world, std::vector<render::UiDraw>& out) {
    static thread_local std::vector<Canvas*> canvases;  // kept: no allocation per frame
    canvasesInDrawOrder(world, canvases);
    for (Canvas* canvas : canvases) {
        walkCanvas(*canvas, [&](GameObject& o, const UiFrame& f) {
            for (auto& c : o.components()) {
                if (!c->enabled() || c->destroyRequested()) continue;
                if (auto* img = world.as<Image>(c.get())) {
                    render::UiDraw d;
                    d.min = f.rect.min;
                    d.max = f.rect.max;
                    // The tint multiplies a copy, so the authored colour stays unchanged.
                    d.color = glm::vec4(img->color) * img->tint;
                    d.sprite = img->sprite;
                    d.fill = img->fillMethod;
                    d.fillAmount = std::clamp(img->fillAmount(), 0.0f, 1.0f);
                    d.fillFromEnd = img->fillFromEnd;
                    // Scaled by the vertical factor alone: a radius of 10 at 2 pixels per unit
                    // vertically gives 20 pixels, whatever the horizontal scale.
                    d.cornerRadius = img->cornerRadius * f.unitPixels.y;
                    d.shadowColor = img->shadowColor;
                    out.push_back(std::move(d));
                } else if (auto* txt = world.as<Text>(c.get())) {
                    // A draw without text counts as a rectangle, so an empty label must add none.
                    if (txt->text.empty()) continue;
                    render::UiDraw d;
                    d.min = f.rect.min;
                    d.max = f.rect.max;
                    d.color = glm::vec4(txt->color) * txt->tint;
                    d.text = txt->text;
                    d.fontSize = txt->fontSize * f.unitPixels.y;
                    d.align = txt->alignment;
                    d.bold = txt->bold;
                    d.shrinkToFit = txt->shrinkToFit;
                    d.shadowColor = txt->shadowColor;
                    out.push_back(std::move(d));
                }
            }
        });
    }
}

}  // namespace sr
