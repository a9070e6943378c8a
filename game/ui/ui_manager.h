#pragma once
// The HUD of a level scene and the flow of a run: the gem wallet, the level number, the progress
// bar, the start screen, the in-game HUD and the win, lose, prize and shop panels, and the three
// ways out of a level (restart, next level, skip by a rewarded ad).
//
// The wallet has a live form (CurrentGemNum, shown on the HUD) and a saved form ("Gem"). The live
// wallet is written only at its save points: a successful UseGem, closing the prize panel, and
// RestartScene / LoadNextLevel (which first add the run's gems).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "game/effects/gem_ui.h"
#include "game/levels/saved_progress.h"

namespace sr {

class Animation;
class Camera;
class HyperAudioEvent;
class Image;
class MenuLevel;
class RectTransform;
class Text;
class TypeRegistry;

class UIManager : public Component {
public:
    static Handle<UIManager> Instance;

    // --- authored ---
    Handle<MenuLevel> menuLevel;
    Handle<GameObject> GemIcon;  // flying gems end on it
    Handle<GameObject> StartMenu;
    Handle<GameObject> GameMenu;
    Handle<GameObject> WinPanel;
    Handle<GameObject> PrizePanel;
    Handle<GameObject> LosePanel;
    Handle<GameObject> ShopMenu;
    Handle<Animation> Anim;  // plays "Collect" on every gain
    Handle<Text> GemNum_txt;
    Handle<Text> Multiplier_txt;
    Handle<Text> CollectedGemNum_txt;
    Handle<Text> LevelNum_txt;
    Pooled<Gem_UI> GemProto;  // the flying gem icon
    Handle<Image> LevelProgressBar;
    Handle<GameObject> LevelBar;
    Handle<RectTransform> Pointer;
    std::shared_ptr<const HyperAudioEvent> Win_sfx;   // when the win panel opens
    std::shared_ptr<const HyperAudioEvent> Lose_sfx;  // when the lose panel opens
    // Seconds the win panel takes to count the run's gems up to their total (display only).
    float CountUpTime = 0.8f;

    // --- run time ---
    Handle<GameObject> FinishStep;  // the end of the track; empty when none or reached
    std::int32_t RoundCollectedGems = 0;

    // --- the wallet ---
    static std::int32_t GemNum();  // the saved wallet
    void AddGem(int Amount, bool AddToRound);
    bool UseGem(int GemNum);
    void CollectGem(const glm::vec3& GemWorldPos);
    std::int32_t currentGemNum() const { return CurrentGemNum; }
    // Writes the live wallet now (a reward the player has earned outside a run).
    void saveWallet();

    // --- the run's flow ---
    void SetFinishStep(GameObject* Step);
    float CalculateDistance() const;
    void FinishProgressBar();
    void ReachedEnd();
    void OnScreenTouch();
    void SetMutliplier(int Multiplier);
    void OpenWinPanel();
    void OpenLosePanel();
    void OpenPrizePanel(bool Open);
    void OpenShopPanel(bool Active);
    void RestartScene();
    void LoadNextLevel();
    void SkipLevel();
    void OnSkipADFinished(bool succes);
    void NextGColor();
    void NextSkyboxColor();

    bool hasStartedGames() const { return HasStartedGames; }
    // Which panel shows now: "start", "game", "win", "lose", "prize" or "shop" (for the report).
    std::string panel() const;

    // --- lifecycle ---
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    static void reflect(TypeRegistry& registry);

private:
    static constexpr std::string_view GEMKEY = saved::Gem;
    void addRoundAndSave();
    void showGemNum();
    void setActive(const Handle<GameObject>& o, bool active);
    glm::vec3 gemIconPosition() const;

    std::int32_t CurrentGemNum = 0;
    bool HasStartedGames = false;
    Handle<Camera> Cam;
    float LevelLength = 0.0f;
    // The win panel's count-up of the run's gems.
    float countUpFor_ = -1.0f;
};

}  // namespace sr
