/*
 * Shows the current and next level numbers with a fill that eases towards a target. RefreshAll
 * resets the badge for a level, Fill_Change only moves the target perc_virtual, and update brings
 * the image closer to it on each frame.
 */
#include "game/levels/level_progress_circle.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/ui/graphics.h"

namespace sr {

Handle<LevelProgress_Circle> LevelProgress_Circle::instance;

void LevelProgress_Circle::reflect(TypeRegistry& r) {
    TypeBuilder<LevelProgress_Circle>(r, "LevelProgress_Circle")
        .field("isTestNum", &LevelProgress_Circle::isTestNum)
        .field("testLevel", &LevelProgress_Circle::testLevel)
        .field("fillImage", &LevelProgress_Circle::fillImage)
        .field("num1_text", &LevelProgress_Circle::num1_text)
        .field("num2_text", &LevelProgress_Circle::num2_text)
        .op("RefreshAll", static_cast<void (LevelProgress_Circle::*)(int)>(&LevelProgress_Circle::RefreshAll))
        .op("Fill_Change", &LevelProgress_Circle::Fill_Change);
}

void LevelProgress_Circle::awake() {
    if (!instance) {
        instance = this;
    } else if (instance.get() != this) {
        world().destroy(&gameObject());
    }
    // Only a root can outlive its scene; keeping a nested badge would keep its whole HUD.
    if (transform().parent())
        Log::warn("LevelProgress_Circle on '" + gameObject().name() + "' is not a root object; it goes with its scene");
    else
        world().dontDestroyOnLoad(&gameObject());
}

void LevelProgress_Circle::onDestroy() {
    // A duplicate destroyed in awake also comes through here and must not clear the handle of the
    // badge that was kept.
    if (instance.get() == this) instance = nullptr;
}

void LevelProgress_Circle::RefreshAll(int levelNum) {
    const int shown = isTestNum ? testLevel : levelNum;
    if (num1_text) num1_text->setText(std::to_string(shown));
    if (num2_text) num2_text->setText(std::to_string(shown + 1));
    if (fillImage) fillImage->setFillAmount(0.0f);
    // The target is cleared with the image; otherwise update would ease the bar back to the
    // previous level's value.
    perc_virtual = 0.0f;
}

void LevelProgress_Circle::RefreshAll(int levelNum, const Color&) { RefreshAll(levelNum); }

void LevelProgress_Circle::Fill_Change(float perc) { perc_virtual = perc; }

void LevelProgress_Circle::update() {
    if (!fillImage) return;
    // A fixed share per frame: the easing follows the frame rate.
    const float f = fillImage->fillAmount();
    // Each frame closes a tenth of the gap: towards 1 from 0 the fill goes 0.1, 0.19, 0.271,
    // slowing as it nears and not overshooting.
    fillImage->setFillAmount(f + (perc_virtual - f) * 0.1f);
}

}  // namespace sr
