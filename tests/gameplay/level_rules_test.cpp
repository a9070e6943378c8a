// The level rules that need no scene: the badge row, the themes, the level milestones, the scene
// of a level, the prize control and the away-time reward's float arithmetic.

#include <chrono>

#include <gtest/gtest.h>

#include "engine/prefs/date_text.h"
#include "game/levels/game_manager.h"
#include "game/levels/menu_level.h"
#include "game/ui/win_panel.h"

namespace sr {
namespace {

using B = BadgeState;

// `numbers` and `states` run in parallel: entry i of one belongs to entry i of the other.
struct BadgeCase {
    const char* name;
    int level;
    std::vector<int> numbers;
    std::vector<BadgeState> states;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const BadgeCase& c, std::ostream* os) { *os << c.name; }
};

class Badges : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(Badges, ShowTheBlockOfFiveWithThePassedCurrentAndLockedLevels) {
    const BadgeCase& c = GetParam();
    BadgeRow row = badgeRow(c.level, 5);
    EXPECT_EQ(row.numbers, c.numbers);
    EXPECT_EQ(row.states, c.states);
}

// A block starts at (level - 1) / 5 * 5 + 1 in whole numbers, so 7 gives 6, and 10 also gives 6: a
// multiple of five closes its block and does not open the next. Numbers below the level are
// passed, the equal one is current, higher ones are locked.
INSTANTIATE_TEST_SUITE_P(
    LevelRules, Badges,
    ::testing::Values(BadgeCase{"level_1", 1, {1, 2, 3, 4, 5}, {B::Current, B::Locked, B::Locked, B::Locked, B::Locked}},
                      BadgeCase{"level_5", 5, {1, 2, 3, 4, 5}, {B::Passed, B::Passed, B::Passed, B::Passed, B::Current}},
                      BadgeCase{"level_7", 7, {6, 7, 8, 9, 10}, {B::Passed, B::Current, B::Locked, B::Locked, B::Locked}},
                      BadgeCase{"level_10", 10, {6, 7, 8, 9, 10}, {B::Passed, B::Passed, B::Passed, B::Passed, B::Current}}),
    [](const auto& info) { return std::string(info.param.name); });

// The index is level / 20 in whole numbers, wrapped by the theme count: 60 / 20 is 3, which wraps
// to 0 with three themes. A count of zero gives 0 rather than a division by zero.
TEST(LevelRules, ThemesChangeEveryTwentyLevelsAndCycleThroughTheSkies) {
    struct Case {
        int level, themes, theme;
    } cases[] = {{1, 3, 0}, {19, 3, 0}, {20, 3, 1}, {39, 3, 1}, {40, 3, 2}, {60, 3, 0}, {60, 1, 0}, {25, 0, 0}};
    for (auto c : cases)
        EXPECT_EQ(level_rules::themeIndex(c.level, c.themes), c.theme) << "level " << c.level << " of " << c.themes;
}

// The match is exact, not "at least": 6 and 100 give none, so a milestone is reported only on the
// advance that lands on it.
TEST(LevelRules, MilestonesGoOutWhenTheAdvanceReachesLevelsFiveTenTwentyAndFifty) {
    struct Case {
        int newLevel;
        LevelMilestone m;
    } cases[] = {{5, LevelMilestone::Level5},   {10, LevelMilestone::Level10}, {20, LevelMilestone::Level20},
                 {50, LevelMilestone::Level50}, {6, LevelMilestone::None},     {4, LevelMilestone::None},
                 {100, LevelMilestone::None},   {2, LevelMilestone::None}};
    for (auto c : cases) EXPECT_EQ(milestoneFor(c.newLevel), c.m) << "advance to level " << c.newLevel;
}

// The level is held between 1 and scenes - 1, the last index. With 12 scenes, 12 and 57 both play
// in 11, while 0 and below go to 1, so scene 0 is not given to a level.
TEST(LevelRules, ALevelPlaysInItsSceneOrInTheLastOne) {
    struct Case {
        int level, scenes, scene;
    } cases[] = {{1, 12, 1}, {10, 12, 10}, {11, 12, 11}, {12, 12, 11}, {57, 12, 11}, {0, 12, 1}, {-4, 3, 1}, {5, 3, 2}};
    for (auto c : cases)
        EXPECT_EQ(level_rules::sceneForLevel(c.level, c.scenes), c.scene) << "level " << c.level << " of " << c.scenes;
}

TEST(LevelRules, ThePrizeControlShowsAfterEveryFifthLevel) {
    for (int level : {5, 10, 15, 100}) EXPECT_TRUE(WinPanel::prizeAfter(level)) << level;
    for (int level : {1, 4, 6, 11, 99}) EXPECT_FALSE(WinPanel::prizeAfter(level)) << level;
}

// Rounding goes down, not toward zero: -1.26 hours is -12.6 gems and becomes -13, where a plain
// cast would give -12.
TEST(LevelRules, TheAwayRewardIsTenGemsAnHourTimesTheMultiplierRoundedDown) {
    struct Case {
        const char* name;
        double hours;
        int multiplier, gems;
    } cases[] = {{"two and a half hours", 2.5, 1, 25},
                 {"three minutes", 0.05, 1, 0},
                 {"an hour at multiplier 3", 1.0, 3, 30},
                 {"two and a quarter hours", 2.25, 1, 22},
                 {"two hours", 2.0, 1, 20},
                 // 0.7 h is 6.9999...9 gems in float: the float arithmetic keeps its rounding.
                 {"float rounding", 0.7, 1, int(std::floor(float(0.7) * 10.0f))},
                 {"a clock set back", -1.26, 1, -13}};
    for (auto c : cases) EXPECT_EQ(level_rules::awayReward(c.hours, c.multiplier), c.gems) << c.name;
}

// Both ends come from the same `now`, so no time passes between them and 150 minutes can be
// compared as exactly 2.5 hours.
TEST(LevelRules, HoursSinceTheLastQuitReadTheDateTextForm) {
    const LocalSeconds now = localNow();
    auto h = level_rules::hoursSince(formatLocalDateTime(now - std::chrono::minutes(150)), now);
    ASSERT_TRUE(h);
    EXPECT_DOUBLE_EQ(*h, 2.5);
    // Text that can't be read gives an empty result, not zero hours, so a caller must test it
    // before using the value.
    EXPECT_FALSE(level_rules::hoursSince("not a time", now));
    EXPECT_FALSE(level_rules::hoursSince("", now));
}

}  // namespace
}  // namespace sr
