#include "game/ui/win_panel.h"

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/data/type_builder.h"
#include "game/levels/game_manager.h"

namespace sr {

void WinPanel::reflect(TypeRegistry& r) {
    TypeBuilder<WinPanel>(r, "WinPanel")
        .field("PrizeBtn", &WinPanel::PrizeBtn)
        .field("NextBtn", &WinPanel::NextBtn)
        .op("OnFade", &WinPanel::OnFade)
        .op("OnRateFinished", &WinPanel::OnRateFinished);
}

bool WinPanel::prizeAfter(int level) {
    int r = (level - 1) % 5;
    return r == 4;
}

void WinPanel::awake() { Anim = gameObject().getComponent<Animation>(); }

void WinPanel::onEnable() {
    const int level = GameManager::Instance ? GameManager::Instance->CurrentLevelIndex : 1;
    const bool prize = prizeAfter(level);
    if (PrizeBtn) PrizeBtn->setActive(prize);
    if (NextBtn) NextBtn->setActive(!prize);
    if (Anim) Anim->play("WinPanel_FadeIn");
}

void WinPanel::OnFade() {
    // The rate-us prompt takes its turn here once it exists: when it is time it shows itself,
    // and its close calls OnRateFinished.
    Log::debug("open");
    if (Anim) Anim->play("WinPanel_Open");
}

void WinPanel::OnRateFinished() {
    if (Anim) Anim->play("WinPanel_Open");
}

}  // namespace sr
