/*
 * Connects the game to the engine: it registers component types and asset kinds, opens the
 * saved-progress store and fills a run report. The store is owned by GameServices, while
 * PlayerPrefs holds only a plain pointer to it, installed at start and withdrawn on destruction.
 * The report reads live singletons and pools, and copes with any of the manager, UI or player
 * being absent.
 */
#include "game/game_types.h"

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/effects/gem_ui.h"
#include "game/effects/hyper_audio.h"
#include "game/effects/music_loop.h"
#include "game/effects/particle_pool.h"
#include "game/effects/pool.h"
#include "game/gameplay/box.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/finish_step.h"
#include "game/gameplay/moving_obstacle.h"
#include "game/gameplay/player_anim.h"
#include "game/gameplay/player_controller.h"
#include "game/levels/game_manager.h"
#include "game/levels/joystick_guide.h"
#include "game/levels/level_progress_circle.h"
#include "game/levels/load_menu.h"
#include "game/levels/menu_level.h"
#include "game/ui/ui_manager.h"
#include "game/ui/prize_panel.h"
#include "game/ui/shop_menu.h"
#include "game/ui/rate_us.h"
#include "game/ui/upgrade.h"
#include "game/ui/win_panel.h"
#include "game/gameplay/track_markers.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "game/ads/velmora_ad_manager.h"
#include "game/levels/player_prefs.h"
#include "game/services/firebase_manager.h"
#include "game/services/local_notification_manager.h"
#include "game/services/monetization_tools_manager.h"

namespace sr {

// A component type has its reflect call here. PooledBehaviour is registered ahead of ParticlePool
// and Gem_UI, which name it as their base; keep that order when adding a pooled type.
void registerGameTypes(TypeRegistry& registry) {
    MonetizationToolsManager::reflect(registry);
    VelmoraAdManager::reflect(registry);
    FirebaseManager::reflect(registry);
    LocalNotificationManager::reflect(registry);
    HyperAudioManager::reflect(registry);
    MusicLoop::reflect(registry);
    PooledBehaviour::reflect(registry);
    Pool::reflect(registry);
    ParticlePool::reflect(registry);
    PlayerController::reflect(registry);
    Box::reflect(registry);
    FinishStep::reflect(registry);
    MovingObstacle::reflect(registry);
    CameraController::reflect(registry);
    PlayerAnim::reflect(registry);
    UIManager::reflect(registry);
    WinPanel::reflect(registry);
    PrizePanel::reflect(registry);
    Prize::reflect(registry);
    ShopMenu::reflect(registry);
    ShopBtn::reflect(registry);
    RateUs::reflect(registry);
    RateUsStar::reflect(registry);
    WornSkinIcon::reflect(registry);
    Upgrade::reflect(registry);
    CubeUpgrade::reflect(registry);
    GemUpgrade::reflect(registry);
    GameManager::reflect(registry);
    LoadMenu::reflect(registry);
    MenuLevel::reflect(registry);
    StartMenu::reflect(registry);
    LevelProgress_Circle::reflect(registry);
    JoyStickGuide::reflect(registry);
    Gem_UI::reflect(registry);
    Magnet::reflect(registry);
    TurnPoint::reflect(registry);
    CheckPoint::reflect(registry);
    ProgressEnd::reflect(registry);
}

void registerGameAssets(Content& content) {
    HyperAudioEvent::registerAssetKind(content);
}

// Sole owner of the preferences store, so the store lives exactly as long as this state.
struct GameServices::State {
    std::unique_ptr<PrefsStore> prefs;
};

std::unique_ptr<GameServices> GameServices::start(World&, const std::string& dataDir, std::string&) {
    std::unique_ptr<GameServices> s(new GameServices());
    s->state_ = std::make_unique<State>();
    // Opening never fails the game: a damaged file is kept aside and a fresh store starts.
    s->state_->prefs = std::make_unique<PrefsStore>(dataDir);
    const auto& report = s->state_->prefs->openReport();
    if (report.recovered) Log::warn("saved progress was damaged and kept as " + report.keptAs.string());
    // PlayerPrefs gets a non-owning pointer, so the returned GameServices must be kept alive while
    // preferences are in use.
    PlayerPrefs::install(s->state_->prefs.get());
    return s;
}

GameServices::~GameServices() {
    // Runs before state_ is released, so PlayerPrefs lets go of the store while it still exists.
    // The comparison leaves another store alone if one has been installed since.
    if (state_ && &PlayerPrefs::current() == state_->prefs.get()) PlayerPrefs::install(nullptr);
}

void fillGameReport(World& world, nlohmann::json& report) {
    report["app_services_initialized"] = FirebaseManager::IsInitialized();
    report["scene_index"] = world.activeSceneIndex();
    // Null marks a missing manager, which keeps it distinct from a real level index of 0.
    report["level"] = GameManager::Instance ? nlohmann::json(GameManager::Instance->CurrentLevelIndex) : nlohmann::json(nullptr);
    if (UIManager* ui = UIManager::Instance.get()) {
        report["wallet"] = ui->currentGemNum();
        report["round_gems"] = ui->RoundCollectedGems;
        report["panel"] = ui->panel();
    } else {
        // The keys stay present as null without a UI, so a reader can tell "no UI" from an empty
        // wallet.
        report["wallet"] = report["round_gems"] = report["panel"] = nullptr;
    }
    // Per pooled template: instances made so far and how many are out of the queue.
    nlohmann::json pools = nlohmann::json::object();
    // A pool that made 5 instances and has 3 queued reports created 5 and in_use 2.
    for (const Pool::Stats& st : Pool::stats(world)) pools[st.templateName] = {{"created", st.created}, {"in_use", st.inUse}};
    report["pool"] = pools;
    PlayerController* p = PlayerController::Instance.get();
    if (!p) {
        report["outcome"] = nullptr;
        // Without a player the report ends here: outcome is null and the keys below, from stack to
        // turns, are not set at all.
        return;
    }
    // IsDead is tested first and covers both endings: dead and dancing is a win, dead alone is a
    // death. Dancing without IsDead still counts as running.
    report["outcome"] = !p->IsDead ? "running" : (p->IsDancing ? "win" : "death");
    report["stack"] = p->CurrentStackNum;
    // Zero or less is reported as null rather than as a number.
    report["multiplier"] = p->lastMultiplier() > 0 ? nlohmann::json(p->lastMultiplier()) : nlohmann::json(nullptr);
    glm::vec3 pos = p->transform().position();
    report["player"] = {pos.x, pos.y, pos.z};
    // This is the offset of Graphics relative to its parent, unlike the world position above; it
    // falls back to 0 when Graphics is empty.
    report["graphics_x"] = p->Graphics ? p->Graphics->transform().localPosition().x : 0.0f;
    report["speed_multiplier"] = p->SpeedMultiplier;
    report["climbing"] = p->IsClimbing;
    report["gems"] = p->gemsCollected();
    report["turns"] = p->turnsMade();
}

}  // namespace sr
