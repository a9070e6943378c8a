/*
 * Runs the panel through its clips. awake caches the Animation that the other steps play on,
 * onEnable picks the button and starts the fade-in, and OnFade either opens the panel or leaves
 * that to OnRateFinished. The level is read afresh from GameManager at both points, with 1 used
 * when there is no instance.
 */
#include "game/ui/win_panel.h"

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/data/type_builder.h"
#include "game/levels/game_manager.h"
#include "game/ui/rate_us.h"

namespace sr {

void WinPanel::reflect(TypeRegistry& r) {
    TypeBuilder<WinPanel>(r, "WinPanel")
        .field("PrizeBtn", &WinPanel::PrizeBtn)
        .field("NextBtn", &WinPanel::NextBtn)
        .field("RatePanel", &WinPanel::RatePanel)
        .op("OnFade", &WinPanel::OnFade)
        .op("OnRateFinished", &WinPanel::OnRateFinished);
}

bool WinPanel::prizeAfter(int level) {
    // Level 5 gives (5 - 1) % 5 = 4 and so the prize; level 6 gives 0 and the next button.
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
    // After a listed level the rate-us prompt shows itself first; the panel opens when it closes.
    const int level = GameManager::Instance ? GameManager::Instance->CurrentLevelIndex : 1;
    if (RateUs* prompt = RatePanel.get(); prompt && prompt->RateUs_IsRateTime(level)) {
        Log::debug("open rate");
        // The callback keeps a handle and checks it, so it does nothing once the panel is gone.
        Handle<WinPanel> self(this);
        prompt->SetCallback([self] {
            if (WinPanel* panel = self.get()) panel->OnRateFinished();
        });
        return;
    }
    Log::debug("open");
    if (Anim) Anim->play("WinPanel_Open");
}

void WinPanel::OnRateFinished() {
    if (Anim) Anim->play("WinPanel_Open");
}

}  // namespace sr
