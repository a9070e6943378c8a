// stackrunner map and --seed: a seed's track drawn from above, the same picture for the same
// seed, and a seed that is looked at or played never becomes the stored one.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/gles/image_io.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out, err;
};

// Runs the built program through the shell and waits for it. The shell splits args on spaces, so
// one string can carry several options.
Result run(const std::string& args, const fs::path& dir) {
    const fs::path errFile = dir / "stderr.txt";
    // The pipe carries stdout only; stderr goes to a file in dir so that the two can be checked
    // apart. The file is overwritten by each run in the same folder.
    std::string cmd = std::string(SR_STACKRUNNER) + " " + args + " 2>" + errFile.string();
    // The code stays -1 if the pipe cannot be opened, and becomes -1 again below if the process
    // did not exit normally, so neither case can pass for the 0 or 2 the tests expect.
    Result r{-1, "", ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // Reading to the end comes first: closing the pipe early could cut off a program that is still
    // writing.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream ss;
    // With an empty stderr file this sets the stream's fail bit, but str() still returns the empty
    // text.
    ss << std::ifstream(errFile).rdbuf();
    r.err = ss.str();
    return r;
}

fs::path tempDir(const std::string& name) {
    // The process id keeps test processes running side by side apart, and the name separates the
    // tests within one. Leftovers under the same name are removed before use.
    fs::path d = fs::temp_directory_path() / ("sr_map_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Binary mode keeps every byte as stored. A file that cannot be opened reads as an empty string.
std::string bytes(const fs::path& f) {
    std::stringstream ss;
    ss << std::ifstream(f, std::ios::binary).rdbuf();
    return ss.str();
}

TEST(MapCommand, DrawsASeedsWholeTrackTheSameWayEachTime) {
    fs::path d = tempDir("seed");
    Result a = run("map --seed 7 --png " + (d / "a.png").string(), d);
    Result b = run("map --seed 7 --png " + (d / "b.png").string(), d);
    Result c = run("map --seed 8 --png " + (d / "c.png").string(), d);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(c.code, 0) << c.err;
    // parse() throws on anything but one JSON value, so this also demands that stdout holds the
    // report and nothing else.
    nlohmann::json la = nlohmann::json::parse(a.out), lc = nlohmann::json::parse(c.out);
    EXPECT_EQ(la["seed"], 7);
    EXPECT_GE(la["tiles"].get<int>(), 11) << "safe zone, at least 9 drawn tiles, finish";
    EXPECT_EQ(la["finish_steps"], 12);
    EXPECT_GT(la["cubes"].get<int>(), 5);
    EXPECT_EQ(bytes(d / "a.png"), bytes(d / "b.png")) << "one seed, one track";
    EXPECT_NE(bytes(d / "a.png"), bytes(d / "c.png"));

    // The picture holds the track, the finish steps and the cubes in their colours.
    sr::gles::Image img;
    std::string error;
    ASSERT_TRUE(sr::gles::readPng((d / "a.png").string(), img, error)) << error;
    EXPECT_EQ(img.width, la["size"][0].get<int>());
    size_t track = 0, steps = 0, cubes = 0;
    // Four bytes make a pixel, red first; the i + 3 bound keeps the reads inside the buffer.
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        const uint8_t r = img.rgba[i], g = img.rgba[i + 1], b = img.rgba[i + 2];
        // Each comparison adds 0 or 1. Colours must match exactly, so a blended edge pixel is not
        // counted, and the limits below are floors rather than exact areas. Steps come in two
        // colours and either one counts.
        track += r == 232 && g == 236 && b == 242;
        steps += (r == 245 && g == 197 && b == 66) || (r == 214 && g == 140 && b == 36);
        cubes += r == 255 && g == 210 && b == 31;
    }
    EXPECT_GT(track, 10000u);
    EXPECT_GT(steps, 500u);
    EXPECT_GT(cubes, 100u);
    // A failed ASSERT returns before this line, which leaves the pictures in place to look at.
    fs::remove_all(d);
}

TEST(MapCommand, ASeedLookedAtOrPlayedIsNeverStored) {
    fs::path d = tempDir("scratch");
    const std::string data = " --data-dir " + (d / "data").string();
    // 42 differs from the seeds used below, 9 and 3, so either of them reaching the store would
    // show in the final listing.
    ASSERT_EQ(run("prefs set SelectedSeed int:42" + data, d).code, 0);
    Result played = run("--headless --seed 9 --frames 5 --report -" + data, d);
    // Scenes count from 0, so the last index is one below the count: with 6 scenes it is 5.
    ASSERT_EQ(played.code, 0) << played.err;
    EXPECT_EQ(nlohmann::json::parse(played.out)["scene"].get<int>() + 1,
              nlohmann::json::parse(played.out)["scene_count"].get<int>()) << "the generated level is the last scene";
    ASSERT_EQ(run("map --seed 3 --png " + (d / "m.png").string() + data, d).code, 0);
    Result prefs = run("prefs" + data, d);
    EXPECT_NE(prefs.out.find("SelectedSeed   = 42"), std::string::npos) << prefs.out;
    // Quitting writes "LastPlay" and a level is stored on the way: neither reached the save.
    EXPECT_NE(prefs.out.find("LastPlay         (absent"), std::string::npos) << prefs.out;
    EXPECT_NE(prefs.out.find("CurrentLevel     (absent"), std::string::npos) << prefs.out;
    fs::remove_all(d);
}

TEST(MapCommand, BadArgumentsNameWhatIsMissing) {
    fs::path d = tempDir("bad");
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {{"map --png x.png", "map needs --scene N or --seed S"},
                 {"map --seed 3", "map needs --png FILE"},
                 {"map --seed 3 --scene 1 --png x.png", "cannot be used with --scene"},
                 {"--seed -4 --headless --frames 1", "--seed"},
                 {"--headless --frames 1 --png x.png", "--png is for the map command"},
                 {"map --scene 99 --png x.png", "--scene 99"}};
    // Code 2 sets a refused command line apart from success. The message is matched as a fragment,
    // so the wording around it may change freely.
    for (const Case& c : cases) {
        Result r = run(c.args, d);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    fs::remove_all(d);
}

}  // namespace
