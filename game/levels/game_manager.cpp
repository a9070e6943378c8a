/*
 * Turns saved progress into a dressed level scene and writes the progress back. awake reads the
 * level number, derives the theme index from it, may build the track, applies the cube skin, and
 * then passes the finish and the reward to the HUD; a generated track must exist before the HUD is
 * told where it ends. LoadNextLevel stores the next level and, where needed, a seed, which the
 * following scene's awake picks up. The functions in level_rules depend only on their arguments,
 * so they can be checked without a scene.
 */
#include "game/levels/game_manager.h"

#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/render/scene_settings.h"
#include "game/gameplay/player_controller.h"
#include "game/levels/player_prefs.h"
#include "game/ui/upgrade.h"
#include "game/services/monetization_tools_manager.h"
#include "game/ui/ui_manager.h"

namespace sr {

Handle<GameManager> GameManager::Instance;

// Matches exact numbers, so a milestone is reported on the advance that lands on it: finishing
// level 4 gives Level5, finishing level 5 gives None.
LevelMilestone milestoneFor(std::int32_t newLevel) {
    switch (newLevel) {
    case 5: return LevelMilestone::Level5;
    case 10: return LevelMilestone::Level10;
    case 20: return LevelMilestone::Level20;
    case 50: return LevelMilestone::Level50;
    default: return LevelMilestone::None;
    }
}

namespace level_rules {

int themeIndex(std::int32_t level, int themeCount) {
    if (themeCount <= 0) return 0;
    // Integer division makes the blocks 0 to 19, 20 to 39 and so on: with 4 themes, level 45 gives
    // 2 and level 100 gives 5 % 4 = 1.
    const int t = (level / 20) % themeCount;
    return t < 0 ? t + themeCount : t;  // a level below 0 from a hand-edited save stays in range
}

std::int32_t awayReward(double hours, std::int32_t multiplier) {
    // Kept in 32-bit float step by step: the reward must come out as it always has.
    const float perHour = float(hours) * 10.0f;
    // Rounding down happens once, after the multiplier: 1.25 hours at multiplier 3 is 12.5, then
    // 37.5, so 37 gems; flooring the hourly part first would give 36.
    const float amount = perHour * float(multiplier);
    return std::int32_t(std::floor(amount));
}

std::optional<double> hoursSince(std::string_view lastPlay, LocalSeconds now) {
    auto then = parseLocalDateTime(lastPlay);
    if (!then) return std::nullopt;
    // The ratio makes one tick an hour and the double keeps fractions, so 5400 seconds away comes
    // out as 1.5.
    return std::chrono::duration<double, std::ratio<3600>>(now - *then).count();
}

int sceneForLevel(std::int32_t level, int sceneCount) {
    // With 6 scenes, level 3 plays in scene 3, while levels 5, 9 and 40 share scene 5.
    if (level >= sceneCount) return sceneCount - 1;
    // A damaged save below level 1 must not load the boot scene again and again.
    if (level < 1) return sceneCount > 1 ? 1 : 0;
    return level;
}

}  // namespace level_rules

void GameManager::reflect(TypeRegistry& r) {
    TypeBuilder<GameManager>(r, "GameManager")
        .order(-30)  // the player and the HUD have registered their instances by now
        .field("CubesMat", &GameManager::CubesMat)
        .field("GroundMat", &GameManager::GroundMat)
        .field("Skyboxes", &GameManager::Skyboxes)
        .field("CubesMatetrailPresets", &GameManager::CubesMatetrailPresets)
        .field("TrailColor", &GameManager::TrailColor)
        .field("GroundTexture", &GameManager::GroundTexture)
        .field("LevelGeneration", &GameManager::LevelGeneration)
        .field("MinMaxTileAmount", &GameManager::MinMaxTileAmount)
        .field("Segments", &GameManager::Segments)
        .field("SafeZone", &GameManager::SafeZone)
        .field("FinishLine", &GameManager::FinishLine)
        .field("CheckPoint", &GameManager::CheckPoint)
        .field("CurrentSnapPoint", &GameManager::CurrentSnapPoint)
        .op("LoadNextLevel", &GameManager::LoadNextLevel)
        .op("NextGroundColor", &GameManager::NextGroundColor)
        .op("NextSkyColor", &GameManager::NextSkyColor)
        .op("ClearPrefs", &GameManager::ClearPrefs);
}

void GameManager::awake() {
    Instance = this;
    world().clock().targetFrameRate = 300;
    CurrentLevelIndex = PlayerPrefs::getInt(CurrentLevelKey, saved::CurrentLevelDefault);

    const int t = level_rules::themeIndex(CurrentLevelIndex, int(Skyboxes.size()));
    // Both indices start from the sky count; applyGround wraps by its own count, so with 5 skies
    // and 3 textures level 80 shows sky 4 and texture 4 % 3 = 1.
    currentSkyboxIndex = currentgroundIndex = t;
    applySky();
    applyGround();

    // The generated level reads it; absent, each set-up draws a fresh one and does not store it.
    const std::int32_t seed = PlayerPrefs::hasKey(LevelSeedKey) ? PlayerPrefs::getInt(LevelSeedKey)
                                                                : world().random().range(0, saved::SelectedSeedDrawBound);
    if (LevelGeneration) GenerateLevel(seed);

    const std::int32_t skin = PlayerPrefs::getInt(saved::CurrentCubeMat, saved::CurrentCubeMatDefault);
    // The sign test comes first because a negative skin cast to size_t would become huge; the
    // index has to fit both lists, which are paired by position.
    if (skin >= 0 && size_t(skin) < CubesMatetrailPresets.size() && size_t(skin) < TrailColor.size())
        SetCubeTexture(CubesMatetrailPresets[size_t(skin)].get(), TrailColor[size_t(skin)]);
    else if (!CubesMatetrailPresets.empty())
        Log::warn("GameManager: saved skin " + std::to_string(skin) + " is not one of the " +
                  std::to_string(CubesMatetrailPresets.size()) + " skins; the cubes keep their look");

    UIManager* ui = UIManager::Instance.get();
    if (ui) {
        if (LevelGeneration) {
            if (CurrentSnapPoint) ui->SetFinishStep(CurrentSnapPoint.get());
        } else if (GameObject* finish = world().find("FnishSteps")) {
            ui->SetFinishStep(finish);
        }
    }

    if (PlayerPrefs::hasKey(LastPlayKey)) {
        const std::string text = PlayerPrefs::getString(LastPlayKey);
        if (auto hours = level_rules::hoursSince(text, localNow())) {
            rewardGranted_ = level_rules::awayReward(*hours, GemUpgrade::GemMultiplier());
            if (ui) ui->AddGem(rewardGranted_, false);
        } else {
            Log::warn("GameManager: \"LastPlay\" is not a date and time of this device ('" + text +
                      "'); no away-time reward");
        }
    }
}

void GameManager::onDestroy() {
    // Clears the handle only if it still points here, so a manager that registered later keeps its
    // place.
    if (Instance.get() == this) Instance = nullptr;
}

// Writes the local-time text that hoursSince parses at a later start; a format it cannot parse
// would cost the player the reward.
void GameManager::onAppQuit() { PlayerPrefs::setString(LastPlayKey, formatLocalDateTime(localNow())); }

void GameManager::applySky() {
    if (Skyboxes.empty()) return;
    SceneSettings* sky = world().findObjectOfType<SceneSettings>();
    if (!sky) return;
    sky->skyMaterial = Skyboxes[size_t(currentSkyboxIndex) % Skyboxes.size()];
}

void GameManager::applyGround() {
    if (GroundTexture.empty()) return;
    const TextureAssetPtr& tex = GroundTexture[size_t(currentgroundIndex) % GroundTexture.size()];
    for (auto& m : GroundMat)
        if (m) m->setMainTexture(tex);
}

void GameManager::SetCubeTexture(const Material* TargetMaterial, const glm::vec4& TrailCol) {
    if (CubesMat && TargetMaterial) {
        CubesMat->setMainTexture(TargetMaterial->getTexture("_MainTex"));
        CubesMat->setColor("_SColor", TargetMaterial->getColor("_SColor"));
    }
    // The trail is coloured even when the material part was skipped for a null material.
    if (PlayerController::Instance) PlayerController::Instance->SetTrailColor(TrailCol);
}

void GameManager::LoadNextLevel() {
    const std::int32_t finished = CurrentLevelIndex;
    CurrentLevelIndex = finished + 1;
    switch (milestoneFor(CurrentLevelIndex)) {
    case LevelMilestone::Level5: MonetizationToolsManager::Level_5_End_Event(); break;
    case LevelMilestone::Level10: MonetizationToolsManager::Level_10_End_Event(); break;
    case LevelMilestone::Level20: MonetizationToolsManager::Level_20_End_Event(); break;
    case LevelMilestone::Level50: MonetizationToolsManager::Level_50_End_Event(); break;
    case LevelMilestone::None: break;
    }
    PlayerPrefs::setInt(CurrentLevelKey, CurrentLevelIndex);
    const int n = world().sceneCount();
    if (CurrentLevelIndex < n) {
        world().loadScene(CurrentLevelIndex);
    } else {
        // Stored before the load so the new scene's awake finds it and builds the same track until
        // another seed is stored. With 6 scenes, finishing level 5 draws a seed, while finishing
        // level 4 loads the same scene 5 without drawing one.
        PlayerPrefs::setInt(LevelSeedKey, world().random().range(0, saved::SelectedSeedStoreBound));
        world().loadScene(n - 1);
    }
    // The load takes effect at the end of the frame, so this write still happens.
    PlayerPrefs::setInt(CurrentLevelKey, CurrentLevelIndex);
}

void GameManager::NextGroundColor() {
    if (GroundTexture.empty()) return;
    currentgroundIndex = (currentgroundIndex + 1) % int(GroundTexture.size());
    applyGround();
}

void GameManager::NextSkyColor() {
    if (Skyboxes.empty()) return;
    currentSkyboxIndex = (currentSkyboxIndex + 1) % int(Skyboxes.size());
    applySky();
}

void GameManager::ClearPrefs() { PlayerPrefs::deleteAll(); }

}  // namespace sr
