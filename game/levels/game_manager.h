#pragma once
// The level lifecycle of a level scene. At creation it reads the level number, dresses the scene
// in the theme of its block of 20 levels, puts the chosen cube skin on the shared cube material
// and the player's trail, hands the end of the track to the HUD and grants the away-time reward.
// LoadNextLevel advances the saved level and loads its scene; quitting records "LastPlay".
//
// Scene list: 0 the boot scene, 1 .. N-2 the hand-built levels (level L in scene L), N-1 the
// generated level, where level N-1 and every later level are played.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/data/field_codec.h"
#include "engine/prefs/date_text.h"
#include "engine/render/material.h"
#include "engine/data/texture_asset.h"
#include "game/levels/map_segment.h"
#include "game/levels/saved_progress.h"

namespace sr {

class TypeRegistry;

// The level milestones sent to analytics when a level advance reaches these level numbers.
enum class LevelMilestone { None, Level5, Level10, Level20, Level50 };
LevelMilestone milestoneFor(std::int32_t newLevel);

namespace level_rules {
// The theme of a level: one per block of 20 levels, cycling through `themeCount`.
int themeIndex(std::int32_t level, int themeCount);
// The away-time reward: whole gems for `hours` away, in 32-bit float as the game has always
// computed it (floor((float(hours) * 10) * float(multiplier))).
std::int32_t awayReward(double hours, std::int32_t multiplier);
// Hours between a stored "LastPlay" text and `now`; nothing when the text does not parse.
std::optional<double> hoursSince(std::string_view lastPlay, LocalSeconds now);
// The scene a level is played in, for a scene list of `sceneCount` scenes.
int sceneForLevel(std::int32_t level, int sceneCount);
}  // namespace level_rules

class GameManager : public Component {
public:
    static Handle<GameManager> Instance;

    // --- authored ---
    MaterialPtr CubesMat;
    std::vector<MaterialPtr> GroundMat;
    std::vector<MaterialPtr> Skyboxes;
    std::vector<MaterialPtr> CubesMatetrailPresets;
    std::vector<Color> TrailColor;
    std::vector<TextureAssetPtr> GroundTexture;
    static constexpr std::string_view CurrentLevelKey = saved::CurrentLevel;
    static constexpr std::string_view LastPlayKey = saved::LastPlay;
    bool LevelGeneration = false;
    // The generator (GenerateLevel): tile positions, the weighted pools, and the fixed tiles.
    TileAmount MinMaxTileAmount;
    std::vector<MapSegment> Segments;
    PrefabRef SafeZone;
    PrefabRef FinishLine;
    PrefabRef CheckPoint;
    Handle<GameObject> CurrentSnapPoint;

    // --- run time ---
    std::int32_t CurrentLevelIndex = 1;

    // Builds the whole track from `seed`: the safe zone, the drawn tiles with their checkpoints,
    // the finish line. CurrentSnapPoint ends on the finish line's "snap point".
    void GenerateLevel(int seed);
    // Places one tile at CurrentSnapPoint and moves the snap point to the tile's "snap point".
    void InstantiateSegment(const PrefabRef& Segment);
    // The tiles GenerateLevel placed, in order (for tools and tests).
    const std::vector<Handle<GameObject>>& generatedTiles() const { return generatedTiles_; }
    // The seed the track was built from (-1 before GenerateLevel).
    int generatedSeed() const { return generatedSeed_; }

    void SetCubeTexture(const Material* TargetMaterial, const glm::vec4& TrailCol);
    void LoadNextLevel();
    void NextGroundColor();
    void NextSkyColor();
    void ClearPrefs();

    int skyboxIndex() const { return currentSkyboxIndex; }
    int groundIndex() const { return currentgroundIndex; }
    // The reward this scene's set-up granted (0 when none).
    std::int32_t awayRewardGranted() const { return rewardGranted_; }

    void awake() override;
    void onDestroy() override;
    void onAppQuit() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

private:
    static constexpr std::string_view LevelSeedKey = saved::SelectedSeed;
    static constexpr std::int32_t GemPerHour = 10;
    void applySky();
    void applyGround();

    int currentSkyboxIndex = 0;
    int currentgroundIndex = 0;
    std::int32_t rewardGranted_ = 0;
    std::vector<Handle<GameObject>> generatedTiles_;
    int generatedSeed_ = -1;
};

}  // namespace sr
