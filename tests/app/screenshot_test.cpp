// The program's screenshot path end to end: a scene file through the real renderer on the
// offscreen driver, compared with a golden picture. SR_REGENERATE_GOLDEN=1 rewrites the picture.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/gles/image_io.h"

namespace {

namespace fs = std::filesystem;

// Starts the program as a child process through the shell and judges it by its exit code and by
// the files it leaves: PNG pictures, a recording and JSON reports. The tests share no state: each
// works under its own temp directory, named with the process id so that parallel runs stay apart.
// The one string becomes a shell command, so redirections in it work and its paths must hold no
// spaces. Fixing the vector width of Mesa's llvmpipe keeps the rasteriser from following the host
// CPU. A child that did not exit normally yields -1, which no test expects.
int run(const std::string& args) {
    std::string cmd = "LP_NATIVE_VECTOR_WIDTH=128 " + std::string(SR_STACKRUNNER) + " " + args;
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Screenshot, AFixtureSceneRendersLikeItsGoldenPicture) {
    fs::path dir = fs::temp_directory_path() / ("sr_shot_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path out = dir / "showcase.png";
    ASSERT_EQ(run("--scene-file " + std::string(SR_APP_FIXTURES) + "/showcase.json --frames 30 --size 270x480"
                  " --data-dir " + (dir / "data").string() + " --screenshot " + out.string()),
              0);
    sr::gles::Image got, want;
    std::string error;
    ASSERT_TRUE(sr::gles::readPng(out.string(), got, error)) << error;
    EXPECT_EQ(got.width, 270);
    EXPECT_EQ(got.height, 480);
    const std::string golden = std::string(SR_APP_GOLDEN) + "/showcase.png";
    // Comes before the golden picture is read, so a first one can be made where none exists yet.
    // The run then counts as skipped, since nothing was compared.
    if (std::getenv("SR_REGENERATE_GOLDEN")) {
        fs::copy_file(out, golden, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "golden picture rewritten: " << golden;
    }
    ASSERT_TRUE(sr::gles::readPng(golden, want, error)) << error;
    // The loop below uses one offset for both pictures, so a size mismatch has to stop the test
    // here.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Rasterisers differ in the last bit at edges: allow small differences on few pixels.
    size_t differing = 0;
    for (size_t i = 0; i + 3 < got.rgba.size(); i += 4) {
        int worst = 0;
        // The worst of the three colour channels decides and alpha is ignored. Green 200 against
        // 180 gives 20 and counts the pixel; a difference of exactly 16 does not.
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(got.rgba[i + c]) - int(want.rgba[i + c])));
        if (worst > 16) ++differing;
    }
    const size_t pixels = got.rgba.size() / 4;
    // Half a percent may differ: 270 x 480 is 129600 pixels, so 648 pass and 649 fail.
    EXPECT_LE(differing, pixels / 200) << differing << " of " << pixels << " pixels differ; see " << out;
    // After a mismatch the directory stays, because the message above points to the picture in it.
    if (differing <= pixels / 200) fs::remove_all(dir);
}

TEST(Screenshot, AnUnwritablePathIsABadArgument) {
    fs::path dir = fs::temp_directory_path() / ("sr_shot_bad_" + std::to_string(::getpid()));
    EXPECT_EQ(run("--scene-file " + std::string(SR_APP_FIXTURES) + "/showcase.json --frames 2 --size 64x64"
                  " --data-dir " + (dir / "data").string() + " --screenshot /nonexistent/dir/x.png 2>/dev/null"),
              2);
    // The test never creates this directory itself; remove_all accepts a path that does not exist.
    fs::remove_all(dir);
}

TEST(Screenshot, AReplayWithAScreenshotDrawsItsLastFrameAndEndsTheSame) {
    fs::path d = fs::temp_directory_path() / ("sr_shot_replay_" + std::to_string(::getpid()));
    fs::create_directories(d);
    const std::string rec = (d / "run.jsonl").string();
    int code = run("--headless --scene 1 --size 270x480 --frames 30 --data-dir " + (d / "data").string() +
                   " --record " + rec + " --report " + (d / "recorded.json").string());
    ASSERT_EQ(code, 0);
    // Only the recording is passed on, with no scene, size or frame count, so what the two reports
    // agree on below has to come from it.
    code = run("--replay " + rec + " --screenshot " + (d / "end.png").string() + " --report " + (d / "drawn.json").string());
    ASSERT_EQ(code, 0);
    std::ifstream png(d / "end.png", std::ios::binary);
    // Zeroed first, so a missing or short file fails the signature check instead of comparing
    // stray bytes.
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic, 8), "\x89PNG\r\n\x1a\n");
    auto read = [&](const char* name) {
        std::ifstream in(d / name);
        return nlohmann::json::parse(in);
    };
    nlohmann::json recorded = read("recorded.json"), drawn = read("drawn.json");
    // The default of 0 turns a missing count into a failed check rather than an exception.
    EXPECT_GT(drawn.value("draw_calls", 0), 0);
    for (const char* k : {"frames", "time", "scene", "player", "outcome", "stack", "wallet"}) EXPECT_EQ(drawn[k], recorded[k]) << k;
    fs::remove_all(d);
}

// The cold start's figures: the phases of each kind of run, none negative; what a phase needs
// has ended before it begins (the content may load beside the window); the first frame ends the
// start.
TEST(Screenshot, TheReportTimesTheStartPhaseByPhase) {
    struct Case {
        const char* name;
        const char* args;
        // In alphabetical order, not order of time: the names found are collected from a sorted
        // map.
        std::vector<std::string> phases;
        std::vector<std::pair<std::string, std::string>> before;  // the first ends before the second begins
    };
    const Case cases[] = {
        {"headless", "--headless --frames 2", {"before_main", "content", "first_frame"},
         {{"before_main", "content"}, {"content", "first_frame"}}},
        {"drawn", "--frames 2 --screenshot SHOT", {"before_main", "content", "first_frame", "renderer", "window"},
         {{"before_main", "window"}, {"before_main", "content"}, {"window", "renderer"}, {"renderer", "first_frame"},
          {"content", "first_frame"}}},
    };
    fs::path d = fs::temp_directory_path() / ("sr_shot_start_" + std::to_string(::getpid()));
    fs::create_directories(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string args = c.args;
        // SHOT stands for a path that is known only at run time, as it contains the process id.
        if (auto at = args.find("SHOT"); at != std::string::npos) args.replace(at, 4, (d / "shot.png").string());
        const fs::path report = d / (std::string(c.name) + ".json");
        ASSERT_EQ(run(args + " --scene 1 --size 90x160 --data-dir " + (d / "data").string() + " --report " +
                      report.string()),
                  0);
        std::ifstream in(report);
        const nlohmann::json start = nlohmann::json::parse(in).at("start");
        const double firstFrame = start.at("first_frame_ms").get<double>();
        EXPECT_GT(firstFrame, 0.0);
        EXPECT_GT(start.at("first_frame_cpu_ms").get<double>(), 0.0);
        std::map<std::string, std::pair<double, double>> span;  // from, to
        for (const auto& p : start.at("phases")) {
            const std::string name = p.at("phase").get<std::string>();
            const double from = p.at("from_ms").get<double>(), ms = p.at("ms").get<double>();
            EXPECT_GE(from, 0.0) << name;
            EXPECT_GE(ms, 0.0) << name;
            EXPECT_GE(p.at("cpu_ms").get<double>(), 0.0) << name;
            // The sum of two doubles may round just above the total, hence the relative slack: at
            // 500 ms it is 0.0000005 ms.
            EXPECT_LE(from + ms, firstFrame * (1 + 1e-9)) << name;
            span[name] = {from, from + ms};
        }
        std::vector<std::string> names;
        for (const auto& [name, fromTo] : span) names.push_back(name);
        EXPECT_EQ(names, c.phases);
        // Indexing the map with a phase that is not there would insert a span of zeros and make
        // the order checks below meaningless.
        if (names != c.phases) continue;
        for (const auto& [first, second] : c.before)
            EXPECT_LE(span[first].second, span[second].first * (1 + 1e-9)) << first << " before " << second;
        EXPECT_NEAR(span["first_frame"].second, firstFrame, 1e-9 * firstFrame);
    }
    fs::remove_all(d);
}

}  // namespace
