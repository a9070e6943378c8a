/*
 * Runs a level's HUD: it keeps the gem wallet, draws progress towards the finish, and switches
 * panels from the first touch to the way out of the level. The wallet is read from PlayerPrefs on
 * awake, changed in memory by AddGem and UseGem, and written back by saveWallet. Gems picked up in
 * a run are also counted in RoundCollectedGems, which SetMutliplier scales and which joins the
 * wallet when the level is left or the prize panel opens. Progress depends on FinishStep: while it
 * is set, update redraws the bar from the player's distance, and clearing it freezes the bar.
 */
#include "game/ui/ui_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/data/type_builder.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/effects/gem_ui.h"
#include "game/effects/hyper_audio.h"
#include "game/gameplay/player_controller.h"
#include "game/levels/game_manager.h"
#include "game/levels/menu_level.h"
#include "game/levels/player_prefs.h"
#include "game/ads/velmora_ad_manager.h"
#include "game/ui/rate_us.h"
#include "game/ui/win_panel.h"

namespace sr {

// Set on awake and cleared on destroy; the shop and the upgrades reach the wallet through it and
// check it for null first.
Handle<UIManager> UIManager::Instance;

void UIManager::reflect(TypeRegistry& r) {
    TypeBuilder<UIManager>(r, "UIManager")
        .order(-40)  // after the player, before the level manager (which calls into the HUD)
        .field("menuLevel", &UIManager::menuLevel)
        .field("GemIcon", &UIManager::GemIcon)
        .field("StartMenu", &UIManager::StartMenu)
        .field("GameMenu", &UIManager::GameMenu)
        .field("WinPanel", &UIManager::WinPanel)
        .field("PrizePanel", &UIManager::PrizePanel)
        .field("LosePanel", &UIManager::LosePanel)
        .field("ShopMenu", &UIManager::ShopMenu)
        .field("Anim", &UIManager::Anim)
        .field("GemNum_txt", &UIManager::GemNum_txt)
        .field("Multiplier_txt", &UIManager::Multiplier_txt)
        .field("CollectedGemNum_txt", &UIManager::CollectedGemNum_txt)
        .field("LevelNum_txt", &UIManager::LevelNum_txt)
        .field("GemProto", &UIManager::GemProto)
        .field("LevelProgressBar", &UIManager::LevelProgressBar)
        .field("LevelBar", &UIManager::LevelBar)
        .field("Pointer", &UIManager::Pointer)
        .field("Win_sfx", &UIManager::Win_sfx)
        .field("Lose_sfx", &UIManager::Lose_sfx)
        .field("CountUpTime", &UIManager::CountUpTime)
        .op("OnScreenTouch", &UIManager::OnScreenTouch)
        .op("OpenWinPanel", &UIManager::OpenWinPanel)
        .op("OpenLosePanel", &UIManager::OpenLosePanel)
        .op("OpenPrizePanel", &UIManager::OpenPrizePanel)
        .op("OpenShopPanel", &UIManager::OpenShopPanel)
        .op("RestartScene", &UIManager::RestartScene)
        .op("LoadNextLevel", &UIManager::LoadNextLevel)
        .op("SkipLevel", &UIManager::SkipLevel)
        .op("FinishProgressBar", &UIManager::FinishProgressBar)
        .op("ReachedEnd", &UIManager::ReachedEnd)
        .op("NextGColor", &UIManager::NextGColor)
        .op("NextSkyboxColor", &UIManager::NextSkyboxColor);
}

// --- lifecycle ---

void UIManager::awake() {
    Instance = this;
    Cam = Camera::main(world());
    // Loaded here and not in start, because a reward added between the two would be overwritten.
    CurrentGemNum = PlayerPrefs::getInt(GEMKEY, saved::GemDefault);
}

void UIManager::onDestroy() {
    // If another UIManager has registered itself in the meantime, its handle is left alone.
    if (Instance.get() == this) Instance = nullptr;
}

void UIManager::start() {
    if (LevelProgressBar) LevelProgressBar->setFillAmount(0.0f);
    // Already holds an away-time reward added by the level manager's set-up.
    showGemNum();
    const int level = GameManager::Instance ? GameManager::Instance->CurrentLevelIndex
                                            : PlayerPrefs::getInt(GameManager::CurrentLevelKey, saved::CurrentLevelDefault);
    if (LevelNum_txt) LevelNum_txt->setText(std::to_string(level));
    RoundCollectedGems = 0;
    if (menuLevel) menuLevel->SetLevelNum(level);
    // Measured again for a finish step set before start, since the distance comes out as 0 while
    // there is no player instance.
    if (FinishStep) LevelLength = CalculateDistance();
    // The icons' pool is made now, not by the run's first gem, and the HUD root has room for
    // the icons flying under it.
    GemProto.PreLoad();
    transform().reserveChildren(transform().childCount() + 16);
}

// Redraws the progress bar while a finish step is set, and drives the win panel's count-up while
// that is armed.
void UIManager::update() {
    if (FinishStep) {
        const float d = CalculateDistance();
        // The share of the starting distance already covered: with a length of 200 and 50 left, p
        // is 1 - 50/200 = 0.75. A length of 0 gives 0 instead of a division by zero.
        const float p = LevelLength > 0.0f ? 1.0f - d / LevelLength : 0.0f;
        if (LevelProgressBar) LevelProgressBar->setFillAmount(p);
        // Equal minimum and maximum anchors pin the pointer to a single point of its parent, p of
        // the way across.
        if (Pointer) Pointer->setAnchors({p, 0.5f}, {p, 0.5f});
    }
    // The win panel counts the run's gems up to their total once it shows.
    if (countUpFor_ >= 0.0f && CollectedGemNum_txt && WinPanel && WinPanel->activeInHierarchy()) {
        countUpFor_ += world().clock().deltaTime;
        const float t = CountUpTime > 0.0f ? std::min(countUpFor_ / CountUpTime, 1.0f) : 1.0f;
        // Ease-out, fast at first and slow at the end: halfway through, t = 0.5 gives 1 - 0.25 =
        // 0.75, so a total of 40 already shows 30.
        const float eased = 1.0f - (1.0f - t) * (1.0f - t);
        CollectedGemNum_txt->setText(std::to_string(std::int32_t(std::lround(double(RoundCollectedGems) * eased))));
        // A negative value means no count-up is running; the last text written, at t = 1, is the
        // exact total.
        if (t >= 1.0f) countUpFor_ = -1.0f;
    }
}

// --- the wallet ---

std::int32_t UIManager::GemNum() { return PlayerPrefs::getInt(GEMKEY, saved::GemDefault); }

// Changes the live wallet only; a caller whose gems must outlast this scene has to save them or
// rely on a later save point.
void UIManager::AddGem(int Amount, bool AddToRound) {
    if (Anim) {
        // A clip still playing from the previous gem is restarted, so gems in quick succession
        // each show the effect.
        if (Anim->isPlaying()) Anim->rewind("Collect");
        Anim->play("Collect");
    }
    CurrentGemNum += Amount;
    if (AddToRound) RoundCollectedGems += Amount;
    showGemNum();
}

// Either takes the full price and returns true, or changes nothing and returns false. The save
// writes the whole live balance, including gains not saved until then: 5200 gems less a price of
// 5000 leaves 200 both live and saved.
bool UIManager::UseGem(int GemNum) {
    if (CurrentGemNum < GemNum) return false;
    CurrentGemNum -= GemNum;
    saveWallet();
    showGemNum();
    return true;
}

// Sends an icon from the gem's place on screen to the counter. The gem is credited by the callback
// handed to Gem_UI, not by this call, unless there is nothing to fly with.
void UIManager::CollectGem(const glm::vec3& GemWorldPos) {
    Camera* cam = Cam.get();
    // The camera found on awake may be missing or gone by now, so the main one is looked up again.
    if (!cam) cam = Camera::main(world());
    if (!cam || !GemProto) {
        // No camera or no icon template to fly: credit the gem where it stands.
        AddGem(1, true);
        return;
    }
    Input& in = world().input();
    const glm::vec3 s = cam->worldToScreen(GemWorldPos);
    // Screen pixels relative to the centre, in whole-pixel halves, then in the HUD root's units
    // (one unit is one pixel only when the canvas is not scaled).
    glm::vec3 from(s.x - float(in.screenWidth() / 2), s.y - float(in.screenHeight() / 2), s.z);
    if (Canvas* canvas = rootCanvasOf(gameObject())) {
        // At 2 pixels per unit, a gem 300 pixels right of the centre starts 150 units right of it;
        // a scale of 0 or less skips the division.
        const float ppu = canvas->pixelsPerUnit(canvas->screenSize());
        if (ppu > 0.0f) from = glm::vec3(from.x / ppu, from.y / ppu, from.z);
    }
    Handle<UIManager> self(this);
    Gem_UI::Create(GemProto, transform(), from, gemIconPosition(), 1, [self](int amount, bool toRound) {
        if (UIManager* ui = self.get()) ui->AddGem(amount, toRound);
    });
}

// Where the gem counter's icon sits in the HUD root's units (it may be nested in the wallet).
glm::vec3 UIManager::gemIconPosition() const {
    // The icon's on-screen rectangle, converted to canvas units, is preferred because it holds at
    // any nesting depth. Without a canvas or a rectangle the icon's local position stands in, and
    // without an icon the centre does.
    if (!GemIcon) return glm::vec3(0.0f);
    Canvas* canvas = rootCanvasOf(gameObject());
    auto* rt = GemIcon->getComponent<RectTransform>();
    if (canvas && rt)
        if (auto rect = rt->screenRect()) {
            glm::vec2 c = canvas->screenToCanvas(rect->center());
            return glm::vec3(c, 0.0f);
        }
    return GemIcon->transform().localPosition();
}

void UIManager::saveWallet() { PlayerPrefs::setInt(GEMKEY, CurrentGemNum); }

// Adds the round total to the live wallet and saves it. The total is not reset, so a second call
// in the same scene would add it again; callers go on to leave the level.
void UIManager::addRoundAndSave() {
    CurrentGemNum += RoundCollectedGems;
    saveWallet();
}

void UIManager::showGemNum() {
    if (GemNum_txt) GemNum_txt->setText(std::to_string(CurrentGemNum));
}

// --- the progress bar ---

void UIManager::SetFinishStep(GameObject* Step) {
    FinishStep = Step;
    // FinishStep has to be assigned first, as the distance is measured to it. This length is the
    // 0% mark, so the step should be set while the player is still at the start.
    LevelLength = CalculateDistance();
}

// Height is ignored, so rising or falling does not move the bar: an offset of (3, 10, 4) counts as
// 5. Without a player or a finish step the result is 0.
float UIManager::CalculateDistance() const {
    PlayerController* p = PlayerController::Instance.get();
    if (!p || !FinishStep) return 0.0f;
    glm::vec3 v = p->transform().position() - FinishStep->transform().position();
    v.y = 0.0f;
    return glm::length(v);
}

void UIManager::FinishProgressBar() {
    // With no finish step, update stops writing the bar and cannot pull it back from full.
    FinishStep = nullptr;
    if (LevelProgressBar) LevelProgressBar->setFillAmount(1.0f);
    if (Pointer) Pointer->setAnchors({1.0f, 0.5f}, {1.0f, 0.5f});
}

// Fills the bar like FinishProgressBar but leaves the pointer where the last update put it.
void UIManager::ReachedEnd() {
    FinishStep = nullptr;
    if (LevelProgressBar) LevelProgressBar->setFillAmount(1.0f);
}

// --- the run's flow ---

void UIManager::setActive(const Handle<GameObject>& o, bool active) {
    if (o) o->setActive(active);
}

void UIManager::OnScreenTouch() {
    // Only the first touch starts the run; later ones must not start the player again or switch
    // the menus back.
    if (HasStartedGames) return;
    HasStartedGames = true;
    if (PlayerController::Instance) PlayerController::Instance->StartMoving();
    setActive(StartMenu, false);
    setActive(GameMenu, true);
}

// Scales the round total itself, not just its text, so it has to come before the total is banked,
// and repeated calls compound: 12 gems at 3 become 36, and another 2 makes 72.
void UIManager::SetMutliplier(int Multiplier) {
    RoundCollectedGems = RoundCollectedGems * Multiplier;
    if (CollectedGemNum_txt) CollectedGemNum_txt->setText(std::to_string(RoundCollectedGems));
    if (Multiplier_txt) Multiplier_txt->setText(std::to_string(Multiplier) + " X");
}

void UIManager::OpenWinPanel() {
    setActive(LevelBar, false);
    setActive(WinPanel, true);
    if (Win_sfx) Win_sfx->PlayClip();
    // Resetting the timer to 0 arms the count-up in update; a run without gems has nothing to
    // count and keeps its text.
    if (CollectedGemNum_txt && RoundCollectedGems != 0) {
        CollectedGemNum_txt->setText("0");
        countUpFor_ = 0.0f;
    }
}

void UIManager::OpenLosePanel() {
    setActive(LevelBar, false);
    setActive(LosePanel, true);
    if (Lose_sfx) Lose_sfx->PlayClip();
}

// Opening banks the round's gems in memory; closing saves them and moves on to the next level.
void UIManager::OpenPrizePanel(bool Open) {
    if (Open) {
        setActive(PrizePanel, true);
        setActive(WinPanel, false);
        // The run's gems join the live wallet now; they are saved when the panel closes.
        CurrentGemNum += RoundCollectedGems;
        showGemNum();
        return;
    }
    setActive(PrizePanel, false);
    saveWallet();
    // Calls the GameManager directly, because this class's own LoadNextLevel would add the round's
    // gems a second time.
    if (GameManager::Instance) GameManager::Instance->LoadNextLevel();
}

void UIManager::OpenShopPanel(bool Active) {
    setActive(ShopMenu, Active);
    // The level bar would show through above the shop's card.
    setActive(LevelBar, !Active);
}

void UIManager::RestartScene() {
    // Saved before the scene is reloaded, since the live balance goes with this object and the
    // next awake reads the stored one.
    addRoundAndSave();
    const int index = world().activeSceneIndex();
    if (index >= 0) world().loadScene(index);
}

void UIManager::LoadNextLevel() {
    addRoundAndSave();
    if (GameManager::Instance) GameManager::Instance->LoadNextLevel();
}

void UIManager::SkipLevel() {
    // The handle lets the ad's answer be dropped if this HUD is gone by then.
    Handle<UIManager> self(this);
    VelmoraAdManager::ShowRewardedAd("Skip AD", [self](bool succes) {
        if (UIManager* ui = self.get()) ui->OnSkipADFinished(succes);
    });
}

void UIManager::OnSkipADFinished(bool succes) {
    // An ad that did not succeed leaves the player in the current level with nothing changed.
    if (succes) LoadNextLevel();
}

void UIManager::NextGColor() {
    if (GameManager::Instance) GameManager::Instance->NextGroundColor();
}

void UIManager::NextSkyboxColor() {
    if (GameManager::Instance) GameManager::Instance->NextSkyColor();
}

// The order of the tests matters because panels overlap: opening the shop does not hide the start
// menu, so the shop is tested first, and the rating panel is tested before the win panel it
// belongs to.
std::string UIManager::panel() const {
    auto on = [](const Handle<GameObject>& o) { return o && o->activeInHierarchy(); };
    if (on(ShopMenu)) return "shop";
    if (on(PrizePanel)) return "prize";
    if (WinPanel)
        if (auto* w = WinPanel->getComponent<sr::WinPanel>(); w && w->RatePanel && w->RatePanel->showing()) return "rate";
    if (on(WinPanel)) return "win";
    if (on(LosePanel)) return "lose";
    if (on(StartMenu)) return "start";
    if (on(GameMenu)) return "game";
    return "none";
}

}  // namespace sr
