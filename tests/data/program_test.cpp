// The stackrunner program as a user runs it: exit codes, reports and error messages.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// Starts the program named by SR_STACKRUNNER in a process of its own and judges it by its exit
// code and its text: 0 for success, 2 for input it refuses. run() is the way in for each test, and
// tempDir() gives a folder to those that need files. Everything passes through the disk and the
// command line, so files must be written before run() is called, and two runs share state only by
// naming the same data folder.
struct Result {
    int code;
    std::string out;  // stdout and stderr together
};

// The shell splits args, so quotes in it count: ' 10' arrives as one argument with a leading space
// and '' as an empty one. A path with a space in it would break in two unless quoted.
Result run(const std::string& args) {
    std::string cmd = std::string(SR_STACKRUNNER) + " " + args + " 2>&1";
    // Exit codes lie between 0 and 255, so -1 cannot be mistaken for one; it stays when popen
    // fails.
    Result r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // Called after the output has been read to its end, so the program is never cut off while
    // writing. pclose waits for the process and returns a packed status, from which WEXITSTATUS
    // takes the code.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Deletes what is there before creating the folder, so two tests in one process must not use the
// same name at once. The caller removes the folder when done.
fs::path tempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("sr_prog_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(Program, AHeadlessRunOfAnEmptySceneReportsItsFrames) {
    fs::path d = tempDir("empty");
    std::ofstream(d / "empty.json") << R"({"objects": []})";
    Result r = run("--headless --scene-file " + (d / "empty.json").string() + " --frames 10 --data-dir " +
                   (d / "data").string() + " --report -");
    ASSERT_EQ(r.code, 0) << r.out;
    // Parsing starts at the first brace because other output may precede the report. Text after
    // the report would make the parse throw, which fails the test.
    auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')));
    EXPECT_EQ(j["frames"], 10);
    // With no --dt the step is a sixtieth of a second, so ten frames give about 0.16667; the
    // tolerance leaves room for rounding as steps add up.
    EXPECT_NEAR(j["time"].get<double>(), 10.0 / 60.0, 1e-5);
    fs::remove_all(d);
}

TEST(Program, SecondsAndFrameTimeSetTheLengthOfTheRun) {
    fs::path d = tempDir("seconds");
    std::ofstream(d / "empty.json") << R"({"objects": []})";
    Result r = run("--headless --scene-file " + (d / "empty.json").string() + " --seconds 1 --dt 0.05 --data-dir " +
                   (d / "data").string() + " --report -");
    ASSERT_EQ(r.code, 0) << r.out;
    auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')));
    // 1 / 0.05 = 20. As 0.05 has no exact binary form, a rounding slip in the length of the run
    // would show here as one frame more or fewer.
    EXPECT_EQ(j["frames"], 20);
    fs::remove_all(d);
}

TEST(Program, BadArgumentsExitWithTwoAndNameTheArgument) {
    // The message is a part of the expected output, long enough to name the argument and, in some
    // rows, to repeat the value it was given.
    struct Case {
        const char* args;
        const char* message;
    };
    // Several rows hold values that a looser check would let through. 4294967295 is 2^32 - 1,
    // which turns into -1 in a 32-bit int. 0x1p-4 is 0.0625, well inside the range for --dt, so it
    // is refused for how it is written and not for its size. A nan compares false with everything,
    // so a test for 'below 0 or above the limit' would accept it.
    for (const Case& c : {Case{"--headless --frames ten", "--frames expects a whole number"},
                          Case{"--headless --frames 1 --size 100", "--size expects WIDTHxHEIGHT"},
                          Case{"--headless --frames 1 --scene 99", "the scene list has"},
                          Case{"--bogus", "unknown option '--bogus'"},
                          Case{"--headless --frames 1 --input /nonexistent.json", "/nonexistent.json"},
                          // An index past int used to wrap round to a scene that does not exist.
                          Case{"--headless --frames 1 --scene 4294967295", "--scene expects a scene index"},
                          Case{"--headless --frames 1 --data-dir --report -", "--data-dir needs a value, got the option '--report'"},
                          // Passed as a double, 0 as the float the game steps with: never ended.
                          Case{"--headless --seconds 1 --dt 1e-50", "--dt expects a frame time from 0.0001 to 1 seconds, got '1e-50'"},
                          Case{"--headless --seconds 1 --dt 0", "--dt expects a frame time"},
                          Case{"--headless --seconds 1 --dt 0x1p-4", "--dt expects a frame time"},
                          Case{"--headless --seconds nan", "--seconds expects a number of seconds"},
                          Case{"--headless --seconds 1e300", "--seconds expects a number of seconds (0 to 1000000)"},
                          Case{"--headless --seconds +1", "--seconds expects a number of seconds"},
                          // strtol took leading spaces and C's "0x" prefix.
                          Case{"--headless --frames ' 10'", "--frames expects a whole number of frames (0 to 1000000000), got ' 10'"},
                          Case{"--headless --frames 0x10", "got '0x10'"},
                          Case{"--headless --frames -1", "--frames expects a whole number"},
                          Case{"--headless --frames 1 --scene ' 1'", "--scene expects a scene index"},
                          Case{"--headless --frames 1 --size ' 100x100'", "--size expects WIDTHxHEIGHT"},
                          Case{"--headless --frames 1 --size 100x+100", "--size expects WIDTHxHEIGHT"},
                          // An empty folder silently meant the home save folder.
                          Case{"--headless --frames 1 --data-dir ''", "--data-dir needs a value, got an empty one"},
                          Case{"--headless --frames 1 --content ''", "--content needs a value, got an empty one"},
                          Case{"prefs --data-dir ''", "--data-dir needs a value, got an empty one"},
                          Case{"validate ''", "validate needs a folder"}}) {
        Result r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << " -> " << r.out;
    }
}

TEST(Program, ABadInputScriptExitsWithTwoAndNamesTheEventAndWhatWasExpected) {
    fs::path d = tempDir("input");
    std::ofstream(d / "empty.json") << R"({"objects": []})";
    struct Case {
        const char* script;
        const char* message;
    };
    // The number after the slash is the event's position from 0; the second script has a good
    // first event to show that it is counted. 1e39 fits a double but not a float, whose largest
    // value is about 3.4e38, so it is refused as a coordinate. 1e400 is beyond a double as well
    // and already fails as JSON, at column 8, where the number starts.
    for (const Case& c : {Case{R"([{"type": "down"}])", "/0: \"t\" must be a time"},
                          Case{R"([{"t": 0.5, "type": "up"}, {"t": -1, "type": "down"}])", "/1: \"t\" must be a time"},
                          Case{R"([{"t": 0, "type": "tap"}])", "unknown event type 'tap'"},
                          Case{R"([{"t": 0, "type": "key"}])", "a key event needs \"key\""},
                          Case{R"([{"t": 0, "type": "down", "x": 1e39}])", "/0: \"x\" must be a number of pixels"},
                          Case{R"({"t": 0})", "expected a list of events"},
                          // Aborted the program with an uncaught out_of_range.
                          Case{R"([{"t": 1e400, "type": "down"}])", "line 1, column 8: a number too large for a double"}}) {
        // Each pass overwrites the same file; the scene stays valid, so the exit code 2 comes from
        // the script.
        std::ofstream(d / "input.json") << c.script;
        Result r = run("--headless --frames 2 --data-dir " + (d / "data").string() + " --scene-file " +
                       (d / "empty.json").string() + " --input " + (d / "input.json").string());
        EXPECT_EQ(r.code, 2) << c.script;
        EXPECT_NE(r.out.find("input.json: "), std::string::npos) << c.script << " -> " << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.script << " -> " << r.out;
    }
    fs::remove_all(d);
}

TEST(Program, ValidateNamesTheFileAndTheMisspelledField) {
    fs::path d = tempDir("validate");
    fs::create_directories(d / "scenes");
    std::ofstream(d / "scenes.json") << R"({"scenes": ["scenes/level.json"]})";
    std::ofstream(d / "scenes/level.json")
        << R"({"objects": [{"name": "A", "rotaton": [0, 0, 0]},
                           {"name": "P", "components": [{"type": "PlayerController", "FrwdMoveSped": 9}]}]})";
    Result r = run("validate " + d.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("level.json: /objects/0/rotaton: unknown key 'rotaton'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level.json: /objects/1/components/0/FrwdMoveSped: unknown field 'FrwdMoveSped' of "
                         "PlayerController"),
              std::string::npos)
        << r.out;
    // One mistake is a key of an object and the other a field of a component, so checking must go
    // on past the first object to reach this count.
    EXPECT_NE(r.out.find("2 errors"), std::string::npos) << "every error, not just the first: " << r.out;
    fs::remove_all(d);
}

TEST(Program, ValidateChecksThePhysicsSettingsBesideTheLayers) {
    fs::path d = tempDir("layers");
    fs::create_directories(d / "scenes");
    std::ofstream(d / "scenes.json") << R"({"scenes": ["scenes/level.json"]})";
    std::ofstream(d / "scenes/level.json") << R"({"objects": []})";
    // The first name of the pair is a known layer and the second is not, so the path ends in /0/1:
    // pair 0, name 1. The scene is empty and adds no errors of its own.
    std::ofstream(d / "layers.json") << R"({"layers": ["Default", "Ground"], "ignoreCollisions": [["Ground", "Grund"]]})";
    Result r = run("validate " + d.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("layers.json: /ignoreCollisions/0/1"), std::string::npos) << r.out;
    fs::remove_all(d);
}

TEST(Program, TheShippedContentValidates) {
    // Depends on the content folder as well as the code: an edit to a scene or template alone can
    // make this fail.
    Result r = run(std::string("validate ") + SR_CONTENT_DIR);
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST(Program, ADamagedSaveIsKeptBesideAndTheGameStartsOnAFreshOne) {
    fs::path d = tempDir("damaged");
    fs::create_directories(d / "data");
    std::ofstream(d / "data" / "prefs.db") << "this is not a database, but somebody's progress may be in it";
    std::ofstream(d / "empty.json") << R"({"objects": []})";
    Result r = run("--headless --frames 3 --data-dir " + (d / "data").string() + " --scene-file " +
                   (d / "empty.json").string());
    EXPECT_EQ(r.code, 0) << r.out;
    bool kept = false;
    // Only the start of the file's name is fixed here, so the folder is searched; rfind with
    // position 0 tests for a prefix, which prefs.db itself does not have.
    for (auto& f : fs::directory_iterator(d / "data"))
        if (f.path().filename().string().rfind("prefs.db.damaged", 0) == 0) {
            std::ifstream in(f.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            kept = text.find("somebody's progress") != std::string::npos;
        }
    EXPECT_TRUE(kept) << "the damaged file is kept as it was";
    // Writing and reading back happen in two processes, so the value must have reached the disk in
    // the folder that held the damaged file.
    Result set = run("prefs set Gem int:42 --data-dir " + (d / "data").string());
    EXPECT_EQ(set.code, 0) << set.out;
    Result show = run("prefs --data-dir " + (d / "data").string());
    EXPECT_NE(show.out.find("42"), std::string::npos) << show.out;
    fs::remove_all(d);
}

TEST(Program, ABrokenSceneStopsTheRunWithItsErrorsInsteadOfCrashing) {
    fs::path d = tempDir("broken");
    std::ofstream(d / "bad.json") << R"({"objects": [{"components": [{"type": "NoSuchThing"}]}]})";
    Result r = run("--headless --frames 5 --data-dir " + (d / "data").string() + " --scene-file " +
                   (d / "bad.json").string());
    // A crash would not give 2, so the code tells an orderly stop from one.
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("unknown component type 'NoSuchThing'"), std::string::npos) << r.out;
    fs::remove_all(d);
}

}  // namespace
