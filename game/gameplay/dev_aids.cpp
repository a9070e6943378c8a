/*
 * Starts and restarts a run by tap, and raises the start-cube upgrade for a scene. The first
 * component reads the player's state each frame: a standing player gets a start, an ended run a
 * reload of the active scene once the delay is over. The second overwrites the stored upgrade in
 * awake, before the player reads it to build its stack, and giveBack undoes that.
 */
#include "game/gameplay/dev_aids.h"

#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "game/gameplay/player_controller.h"
#include "engine/prefs/prefs_store.h"
#include "game/levels/player_prefs.h"
#include "game/ui/cube_upgrade.h"

namespace sr {

void TouchToStart::reflect(TypeRegistry& r) {
    // Late in the frame, like a UI click: the press that starts the run is not a drag.
    TypeBuilder<TouchToStart>(r, "TouchToStart")
        .order(100)
        .field("Hint", &TouchToStart::Hint)
        .field("RestartDelay", &TouchToStart::RestartDelay);
}

void TouchToStart::update() {
    PlayerController* p = PlayerController::Instance.get();
    if (!p) return;
    const bool tapped = world().input().pointerWentUp();  // a click: on release
    // IsDead is set by a win as well as a death, so either ending leads to the restart tap.
    if (p->IsDead) {
        endedFor_ += world().clock().deltaTime;
        bool ready = endedFor_ >= RestartDelay;
        if (Hint && Hint->activeSelf() != ready) Hint->setActive(ready);
        if (ready && tapped && world().activeSceneIndex() >= 0) world().loadScene(world().activeSceneIndex());
        return;
    }
    if (p->SpeedMultiplier != 0.0f) return;
    if (tapped) {
        p->StartMoving();
        if (Hint) Hint->setActive(false);
    }
}

void DevStartCubes::reflect(TypeRegistry& r) {
    // Order -100 comes ahead of the player's -50, so the lent level is stored before the player
    // counts its starting cubes.
    TypeBuilder<DevStartCubes>(r, "DevStartCubes").order(-100).field("Level", &DevStartCubes::Level);
}

void DevStartCubes::awake() {
    if (CubeUpgrade::currentLevel() - 1 >= Level) return;
    // A missing key and a stored 0 both read as 0 below, so this flag tells giveBack whether to
    // write or delete.
    hadValue_ = PlayerPrefs::hasKey(CubeUpgrade::CurrentUpgradeKey);
    savedLevel_ = PlayerPrefs::getInt(CubeUpgrade::CurrentUpgradeKey, 0);
    PlayerPrefs::setInt(CubeUpgrade::CurrentUpgradeKey, Level);
    lent_ = true;
}

void DevStartCubes::giveBack() {
    if (!lent_) return;
    // Cleared first, so a quit followed by the scene's end gives back once.
    lent_ = false;
    if (hadValue_)
        PlayerPrefs::setInt(CubeUpgrade::CurrentUpgradeKey, savedLevel_);
    else
        PlayerPrefs::current().deleteKey(CubeUpgrade::CurrentUpgradeKey);
}

}  // namespace sr
