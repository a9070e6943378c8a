// The bot plays real levels through the pointer, the same way each time, and says when it loses.

#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/stackrunner/bot.h"

namespace sr::app {
namespace {

using nlohmann::json;

// With check on, the run tests its invariants as it goes, and broken ones are listed in the
// result's violations.
BotRunSetup testTrack() {
    BotRunSetup s;
    s.sceneFile = std::string(SR_CONTENT_DIR) + "/scenes/test_track.json";
    s.contentDir = SR_CONTENT_DIR;
    s.check = true;
    return s;
}

TEST(Bot, WinsTheTestTrackByItsOwnSteeringTheSameWayEachTimeWithEveryInvariantKept) {
    const BotRunSetup setup = testTrack();
    const BotRunResult a = playBotRun(setup);
    // The outcome is asserted first because the figures below only make sense for a won run. The
    // whole report is printed if it fails.
    ASSERT_EQ(a.outcome, "win") << a.toJson(setup).dump();
    EXPECT_GE(a.multiplier, 2) << "it gathered cubes on the way";
    EXPECT_GT(a.gems, 0) << "and gems";
    EXPECT_EQ(a.stack, 1);
    EXPECT_TRUE(a.violations.empty()) << a.toJson(setup).dump();
    const BotRunResult b = playBotRun(setup);
    // The reports are compared whole, so a field that depends on the clock or on chance would
    // break this test if it were added to toJson.
    EXPECT_EQ(a.toJson(setup), b.toJson(setup)) << "same level, same run";
}

TEST(Bot, ALevelItCannotWinFailsTheCommandWithTheOutcome) {
    std::ostringstream out, err;
    const int rc = runBotCommand({"--scene-file", std::string(SR_FIXTURES) + "/wall2.json", "--content", SR_CONTENT_DIR},
                                 out, err);
    // The exit code separates a run that was played and not won, 1, from arguments that were
    // refused, 2.
    EXPECT_EQ(rc, 1);
    // parse throws on trailing text, so the command must write a single JSON value to its output
    // and nothing after it.
    const json line = json::parse(out.str());
    EXPECT_EQ(line["outcome"], "death") << "one cube against a full-width wall two high";
    EXPECT_EQ(line["stack"], 1);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The last field is a fragment of the expected message, not the whole of it.
struct BadArgs {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

class BotArguments : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BotArguments, AreRefusedNamingWhatIsWrong) {
    std::ostringstream out, err;
    EXPECT_EQ(runBotCommand(GetParam().args, out, err), 2);
    EXPECT_NE(err.str().find(GetParam().says), std::string::npos) << err.str();
    // A refused command leaves the output stream empty, so a program reading it never gets half a
    // result.
    EXPECT_TRUE(out.str().empty());
}

// 999 is a well-formed number and is wrong only against a scene list, so that case also names the
// content folder.
INSTANTIATE_TEST_SUITE_P(
    Bot, BotArguments,
    ::testing::Values(BadArgs{"no_runs", {"--runs", "0"}, "--runs expects a whole number from 1"},
                      BadArgs{"scene_not_a_number", {"--scene", "two"}, "got 'two'"},
                      BadArgs{"scene_and_seed", {"--scene", "1", "--seed", "4"}, "cannot be used together"},
                      BadArgs{"missing_value", {"--seed"}, "--seed needs a value"},
                      BadArgs{"missing_scene_file", {"--scene-file", "/nonexistent/level.json"}, "no file"},
                      BadArgs{"unknown", {"--fast"}, "unknown argument '--fast'"},
                      BadArgs{"scene_past_the_list", {"--scene", "999", "--content", SR_CONTENT_DIR}, "--scene 999"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::app
