// Steady play allocates nothing per frame: the program counts every operator new and the run
// report gives the figure for the frames after the first second.

#include <fstream>

#include <gtest/gtest.h>

#include "harness.h"

namespace sr::test {
namespace {

using nlohmann::json;

struct AllocCase {
    const char* name;
    json input;
    double seconds;
};

class SteadyPlay : public ::testing::TestWithParam<AllocCase> {};

TEST_P(SteadyPlay, MakesNoHeapAllocationsPerFrame) {
    const AllocCase& c = GetParam();
    Scenario s(std::string(SR_CONTENT_DIR) + "/scenes/test_track.json", c.input, c.name);
    ASSERT_TRUE(s.started());
    s.seconds(c.seconds);
    const json r = s.report();
    EXPECT_GT(r["frames"].get<long>(), 60);
    EXPECT_EQ(r["allocs_per_frame"]["max"].get<uint64_t>(), 0u) << r["allocs_per_frame"].dump();
}

json steering() {
    // A tap to start, then the player held and dragged from side to side: trails, the drag's
    // UI raycast every frame and the stack's physics all running.
    json in = tap(0.1);
    append(in, json::array({{{"t", 0.5}, {"type", "down"}, {"x", 540}, {"y", 500}}}));
    for (int i = 0; i < 20; ++i)
        in.push_back({{"t", 0.6 + 0.05 * i}, {"type", "move"}, {"x", 540 + (i % 2 ? 60 : -60)}, {"y", 500}});
    in.push_back({{"t", 1.7}, {"type", "up"}, {"x", 540}, {"y", 500}});
    return in;
}

INSTANTIATE_TEST_SUITE_P(TestTrack, SteadyPlay,
                         ::testing::Values(AllocCase{"WaitingAtTheStart", json::array(), 4.0},
                                           AllocCase{"StartedAndSteered", steering(), 1.9}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::test
