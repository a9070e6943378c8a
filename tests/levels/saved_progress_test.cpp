// Saved progress as the game reads it: the process-wide store the
// program installs, the fresh-install values, and the upgrades' static values.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "game/levels/player_prefs.h"
#include "game/levels/saved_progress.h"
#include "game/ui/upgrade.h"
#include "tests/prefs/temp_dir.h"

namespace sr {
namespace {

// Most tests here build a PrefsStore over a temporary directory and hold a PlayerPrefs::Scope on
// it, so that static calls such as GemUpgrade::GemMultiplier(), which take no store, read that
// one. They write through the store or through PlayerPrefs and check what the game's getters
// return. Declaration order matters: C++ destroys locals in reverse, so the scope ends before its
// store and the store before its directory.
TEST(SavedProgress, AFreshInstallReadsLevelOneNoGemsOneCubeSkinZeroAndNotRated) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    PlayerPrefs::Scope scope(store);
    EXPECT_EQ(PlayerPrefs::getInt(saved::CurrentLevel, saved::CurrentLevelDefault), 1);
    EXPECT_EQ(PlayerPrefs::getInt(saved::Gem), 0);
    // An absent level counts as 0 and one is added, so both upgrades start at 1.
    EXPECT_EQ(GemUpgrade::GemMultiplier(), 1);
    EXPECT_EQ(CubeUpgrade::currentLevel(), 1);
    EXPECT_EQ(PlayerPrefs::getInt(saved::CurrentCubeMat), 0);
    EXPECT_EQ(PlayerPrefs::getIntArray(saved::PCubes, saved::PCubesDefaultValue, saved::PCubesDefaultSize),
              std::vector<std::int32_t>{0});
    EXPECT_FALSE(PlayerPrefs::getBool(saved::IsRateDone, saved::IsRateDoneDefault));
    EXPECT_FALSE(PlayerPrefs::hasKey(saved::LastPlay));  // no away-time reward
    EXPECT_FALSE(PlayerPrefs::hasKey(saved::SelectedSeed));
    // Reading wrote nothing back.
    EXPECT_TRUE(store.entries().empty());
}

TEST(SavedProgress, UpgradeValuesAreTheSavedLevelPlusOne) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    PlayerPrefs::Scope scope(store);
    store.setInt("GemUp", 2);
    store.setInt("CubeUP", 4);
    EXPECT_EQ(GemUpgrade::GemMultiplier(), 3);
    EXPECT_EQ(CubeUpgrade::currentLevel(), 5);
    // The keys differ in case only from near misses, which the store keeps apart.
    store.setInt("GemUP", 9);
    // Were case ignored, these two writes would make both results 10 instead of 3 and 5.
    store.setInt("CubeUp", 9);
    EXPECT_EQ(GemUpgrade::GemMultiplier(), 3);
    EXPECT_EQ(CubeUpgrade::currentLevel(), 5);
}

TEST(SavedProgress, AfterAnEraseAllEveryKeyReadsAsAbsent) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    PlayerPrefs::Scope scope(store);
    PlayerPrefs::setInt(saved::CurrentLevel, 12);
    PlayerPrefs::setInt(saved::GemUp, 3);
    std::int32_t skins[] = {0, 2, 5};
    EXPECT_TRUE(PlayerPrefs::setIntArray(saved::PCubes, skins));
    EXPECT_TRUE(PlayerPrefs::setBool(saved::IsRateDone, true));
    PlayerPrefs::deleteAll();
    for (const auto& info : saved::Keys) EXPECT_FALSE(PlayerPrefs::hasKey(info.key)) << info.key;
    EXPECT_EQ(GemUpgrade::GemMultiplier(), 1);
    // In place of the erased {0, 2, 5} comes the default passed in: the value 0 in an array of
    // size 1.
    EXPECT_EQ(PlayerPrefs::getIntArray(saved::PCubes, 0, 1), std::vector<std::int32_t>{0});
}

TEST(SavedProgress, TheStatesOfTheGameGoThroughTheInstalledStoreToDisk) {
    test::TempDir dir;
    {
        // The block ends the first store before the second opens the same directory, so the level
        // can only arrive through the files.
        PrefsStore store(dir.path());
        PlayerPrefs::Scope scope(store);
        PlayerPrefs::setInt(saved::CubeUP, 1);
    }
    PrefsStore reopened(dir.path());
    PlayerPrefs::Scope scope(reopened);
    EXPECT_EQ(CubeUpgrade::currentLevel(), 2);
}

TEST(SavedProgress, WithNoStoreInstalledTheGameRunsOnAStoreInMemory) {
    // No Scope here: null is installed directly, and the calls below must still find a store to
    // work on.
    PlayerPrefs::install(nullptr);
    PlayerPrefs::setInt(saved::Gem, 31);
    EXPECT_EQ(PlayerPrefs::getInt(saved::Gem), 31);
    EXPECT_FALSE(PlayerPrefs::current().openReport().persistent);
}

}  // namespace
}  // namespace sr
