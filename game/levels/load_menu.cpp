/*
 * Waits one second after start, then loads the scene that level_rules picks from the saved level
 * and the world's scene count.
 */
#include "game/levels/load_menu.h"

#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "game/levels/game_manager.h"
#include "game/levels/player_prefs.h"

namespace sr {

void LoadMenu::reflect(TypeRegistry& r) {
    TypeBuilder<LoadMenu>(r, "LoadMenu")
        .op("LoadCurrentLevel", &LoadMenu::LoadCurrentLevel)
        .op("ClearPrefs", &LoadMenu::ClearPrefs);
}

void LoadMenu::start() { world().invoke(*this, "LoadCurrentLevel", 1.0f); }

void LoadMenu::LoadCurrentLevel() {
    const std::int32_t level = PlayerPrefs::getInt(GameManager::CurrentLevelKey, saved::CurrentLevelDefault);
    world().loadScene(level_rules::sceneForLevel(level, world().sceneCount()));
}

// Wipes the whole store, not the level alone, so LoadCurrentLevel then reads its default.
void LoadMenu::ClearPrefs() { PlayerPrefs::deleteAll(); }

}  // namespace sr
