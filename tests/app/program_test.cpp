// The stackrunner program as a user runs it: exit codes, reports and error messages.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// What one run of the program left behind. A code of -1 means that the shell could not be started
// or did not end by exiting, and since exit codes lie between 0 and 255, no expected code can be
// mistaken for it.
struct Result {
    int code;
    std::string out;  // stdout and stderr together
};

// Builds one line of shell text, so args follows shell quoting: --frames ' 10' reaches the program
// as an argument that begins with a space, and '' as an empty one. A prefix is a command that
// starts the program in its place, such as setpriv in the save tests.
Result runAs(const std::string& prefix, const std::string& args) {
    std::string cmd = prefix + (prefix.empty() ? "" : " ") + std::string(SR_STACKRUNNER) + " " + args + " 2>&1";
    // Holds the failure value from the start, so a popen that fails returns -1 with no output.
    Result r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    // The output comes in pieces of up to 4096 bytes. Appending exactly n bytes keeps a short last
    // piece and zero bytes intact, and fread returns 0 once the program has closed its output.
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // Waits for the command to end, so it comes after the read loop: closing the pipe earlier
    // could stop a program that is still writing.
    int status = pclose(p);
    // pclose gives a wait status, not the exit code itself. The macros take the code out of it,
    // and a command that ended by a signal has none.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Result run(const std::string& args) { return runAs("", args); }

// Gives an empty folder of its own to each name. The process id keeps test processes that run at
// the same time apart, and the name keeps apart the tests within one process. Callers remove the
// folder when they are done.
fs::path tempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("sr_prog_" + std::to_string(::getpid()) + "_" + name);
    // Has to come before the creation, because create_directories accepts a folder that already
    // exists and would leave its old files in place. Removing a path that does not exist is no
    // error.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(Program, AHeadlessRunOfAnEmptySceneReportsItsFrames) {
    fs::path d = tempDir("empty");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(d / "empty.json") << R"({"objects": []})";
    // The data folder lies inside the test's own folder, so the run neither reads nor changes the
    // saves of whoever runs the tests.
    Result r = run("--headless --scene-file " + (d / "empty.json").string() + " --frames 10 --data-dir " +
                   (d / "data").string() + " --report -");
    // Stops here on a failure, since there would be no report to parse, and prints the output that
    // tells why.
    ASSERT_EQ(r.code, 0) << r.out;
    // Messages from stderr may stand before the report, so parsing starts at the first brace.
    // Output without a brace makes substr throw, which fails the test.
    auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')));
    EXPECT_EQ(j["frames"], 10);
    // No --dt is given, so the expected step is 1/60 s: 10 frames make about 0.16667 s. The
    // tolerance takes up the rounding of the summed steps.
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
    // 1 s in steps of 0.05 s is 20 frames. Since 0.05 has no exact binary form, a rounding slip in
    // the count would show here as 19 or 21.
    EXPECT_EQ(j["frames"], 20);
    fs::remove_all(d);
}

TEST(Program, BadArgumentsExitWithTwoAndNameTheArgument) {
    struct Case {
        const char* args;
        const char* message;
    };
    // Several values are wrong only in their spelling: 0x1p-4 is 0.0625, which lies within the
    // accepted frame times, and +1 is a plain second, so a range check alone would let them
    // through. 4294967295 is 2^32 - 1, which becomes -1 when cut to a 32-bit int.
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
                          Case{"validate ''", "validate needs a folder"},
                          // A replay's header decides how its run is set up.
                          Case{"--replay r.jsonl --scene 1", "--replay plays the run as it was recorded; --scene cannot be given with it"},
                          Case{"--replay /nonexistent.jsonl", "--replay: /nonexistent.jsonl: "}}) {
        Result r = run(c.args);
        // EXPECT lets the loop go on after a failure, so one run shows every case that broke, each
        // with its arguments.
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << " -> " << r.out;
    }
}

// What a Linux user expects of a command line: help per command, --opt=value, a suggestion for
// a misspelling, every message under the program's name, and refusals that say how to override.
TEST(Program, CommandLineConventions) {
    fs::path d = tempDir("conventions");
    std::ofstream(d / "empty.json") << R"({"objects": []})";
    // Starts with a space so that it can be put straight behind the last argument of a case.
    const std::string data = " --data-dir " + (d / "data").string();
    struct Case {
        // A std::string, unlike in the table of bad arguments, because some cases are put together
        // from the path of the temporary folder.
        std::string args;
        int code;
        const char* message;
    };
    // The cases that add data share one save folder and run in this order, so the forced CubeUP of
    // 100000 is still stored when the later ones run. Those are all refusals, decided by their
    // arguments. A new case that reads saves has to allow for that value.
    const Case cases[] = {
        {"--version", 0, "SQLite "},
        {"help", 0, "usage: stackrunner [command] [options]"},
        {"help prefs", 0, "usage: stackrunner prefs"},
        {"prefs --help", 0, "add --force to write it anyway"},
        {"validate --help", 0, "usage: stackrunner validate [DIR]"},
        {"map --help", 0, "usage: stackrunner map"},
        {"bot --help", 0, "usage: stackrunner bot"},
        {"help nope", 2, "stackrunner: help: no command 'nope'"},
        {"--hedless --frames 1", 2, "stackrunner: unknown option '--hedless' (did you mean '--headless'?)"},
        {"valdate", 2, "stackrunner: unexpected argument 'valdate' (did you mean 'validate'?)"},
        {"--sceen=1", 2, "unknown option '--sceen' (did you mean '--scene'?)"},
        {"--headless=yes --frames 1", 2, "stackrunner: --headless takes no value"},
        {"--headless --frames=1 --report=-" + data + " --scene-file=" + (d / "empty.json").string(), 0, "\"frames\": 1"},
        {"--headless --frames 1 --screenshot shot.jpg" + data, 2,
         "stackrunner: --screenshot writes PNG images: the file name must end in .png, got 'shot.jpg'"},
        {"--headless --frames 1 --input no/such.json" + data, 2, "stackrunner: --input: no/such.json: cannot open"},
        {"--headless --frames 1 --content no/such/folder" + data, 2, "stackrunner: --content: 'no/such/folder' is not a folder"},
        {"validate a b", 2, "stackrunner: validate takes one folder"},
        {"prefs set Nonsense int:1" + data, 2, "stackrunner: prefs: \"Nonsense\" is not a key the game keeps (--force"},
        {"prefs set CubeUP int:100000" + data, 2, "stackrunner: prefs: \"CubeUP\" holds an integer from 0 to"},
        {"prefs set CubeUP int:100000 --force" + data, 0, "stackrunner: prefs: warning: \"CubeUP\""},
        {"prefs unset CubeUP --force" + data, 2, "--force is for set"},
        {"--force --headless --frames 1" + data, 2, "--force is for prefs set"},
        {"--fullscreen --windowed --headless --frames 1" + data, 2,
         "stackrunner: --fullscreen and --windowed cannot be used together"},
        {"--windowed=no", 2, "stackrunner: --windowed takes no value"},
        {"--fulscreen", 2, "(did you mean '--fullscreen'?)"},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << " -> " << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << " -> " << r.out;
    }
    fs::remove_all(d);
}

TEST(Program, ABadInputScriptExitsWithTwoAndNamesTheEventAndWhatWasExpected) {
    fs::path d = tempDir("input");
    std::ofstream(d / "empty.json") << R"({"objects": []})";
    struct Case {
        const char* script;
        const char* message;
    };
    // The number after the slash is the event's place in the list, counted from 0. In the second
    // script the first event is valid, so the message must point to /1. 1e39 fits a double but not
    // a float, whose largest value is about 3.4e38, while 1e400 is too large even for a double.
    for (const Case& c : {Case{R"([{"type": "down"}])", "/0: \"t\" must be a time"},
                          Case{R"([{"t": 0.5, "type": "up"}, {"t": -1, "type": "down"}])", "/1: \"t\" must be a time"},
                          Case{R"([{"t": 0, "type": "tap"}])", "unknown event type 'tap'"},
                          Case{R"([{"t": 0, "type": "key"}])", "a key event needs \"key\""},
                          Case{R"([{"t": 0, "type": "down", "x": 1e39}])", "/0: \"x\" must be a number of pixels"},
                          Case{R"({"t": 0})", "expected a list of events"},
                          // Aborted the program with an uncaught out_of_range.
                          Case{R"([{"t": 1e400, "type": "down"}])", "line 1, column 8: a number too large for a double"}}) {
        // Each case overwrites the same file. Opening it cuts off the old text, so a short script
        // leaves nothing of a longer one behind.
        std::ofstream(d / "input.json") << c.script;
        Result r = run("--headless --frames 2 --data-dir " + (d / "data").string() + " --scene-file " +
                       (d / "empty.json").string() + " --input " + (d / "input.json").string());
        EXPECT_EQ(r.code, 2) << c.script;
        // Checked apart from the message, so that every kind of fault, syntax errors included, has
        // to name the file it is in.
        EXPECT_NE(r.out.find("input.json: "), std::string::npos) << c.script << " -> " << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.script << " -> " << r.out;
    }
    fs::remove_all(d);
}

TEST(Program, ValidateNamesTheFileAndTheMisspelledField) {
    fs::path d = tempDir("validate");
    // An ofstream creates a file but not its folder. Without this line the scene would silently
    // not be written.
    fs::create_directories(d / "scenes");
    std::ofstream(d / "scenes.json") << R"({"scenes": ["scenes/level.json"]})";
    // Has one misspelling in an object and one in a component's field, in different objects, so
    // that the check must go on past the first error and down into the components.
    std::ofstream(d / "scenes/level.json")
        << R"({"objects": [{"name": "A", "rotaton": [0, 0, 0]},
                           {"name": "P", "components": [{"type": "PlayerController", "FrwdMoveSped": 9}]}]})";
    Result r = run("validate " + d.string());
    EXPECT_EQ(r.code, 2);
    // The path leads through the JSON with places counted from 0: /objects/0/rotaton is the key
    // rotaton of the first object.
    EXPECT_NE(r.out.find("level.json: /objects/0/rotaton: unknown key 'rotaton'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level.json: /objects/1/components/0/FrwdMoveSped: unknown field 'FrwdMoveSped' of "
                         "PlayerController"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2 errors"), std::string::npos) << "every error, not just the first: " << r.out;
    fs::remove_all(d);
}

TEST(Program, ValidateChecksThePhysicsSettingsBesideTheLayers) {
    fs::path d = tempDir("layers");
    fs::create_directories(d / "scenes");
    std::ofstream(d / "scenes.json") << R"({"scenes": ["scenes/level.json"]})";
    std::ofstream(d / "scenes/level.json") << R"({"objects": []})";
    // Only the second name of the first pair is wrong, hence the expected path
    // /ignoreCollisions/0/1: pair 0, name 1. Ground is listed under layers and must not be
    // reported.
    std::ofstream(d / "layers.json") << R"({"layers": ["Default", "Ground"], "ignoreCollisions": [["Ground", "Grund"]]})";
    Result r = run("validate " + d.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("layers.json: /ignoreCollisions/0/1"), std::string::npos) << r.out;
    fs::remove_all(d);
}

TEST(Program, TheShippedContentValidates) {
    // The std::string is needed for the + to join the texts, since two character arrays cannot be
    // added.
    Result r = run(std::string("validate ") + SR_CONTENT_DIR);
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST(Program, ADamagedSaveIsKeptBesideAndTheGameStartsOnAFreshOne) {
    fs::path d = tempDir("damaged");
    fs::create_directories(d / "data");
    // Plain text lacks the header of an SQLite file, so it cannot be opened as a database. The
    // phrase in it is searched for afterwards to recognise the kept copy.
    std::ofstream(d / "data" / "prefs.db") << "this is not a database, but somebody's progress may be in it";
    std::ofstream(d / "empty.json") << R"({"objects": []})";
    Result r = run("--headless --frames 3 --data-dir " + (d / "data").string() + " --scene-file " +
                   (d / "empty.json").string());
    EXPECT_EQ(r.code, 0) << r.out;
    bool kept = false;
    // Looks for the copy by the start of its name, because the rest is chosen by the program.
    // rfind with position 0 matches only at the beginning.
    for (auto& f : fs::directory_iterator(d / "data"))
        if (f.path().filename().string().rfind("prefs.db.damaged", 0) == 0) {
            std::ifstream in(f.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            kept = text.find("somebody's progress") != std::string::npos;
        }
    EXPECT_TRUE(kept) << "the damaged file is kept as it was";
    // Set and show are two separate processes, so the value can only pass between them through the
    // new save file. That shows that the fresh save is really written and not just held in memory.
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
    // Tells an orderly refusal from a crash: a program killed by a signal would give -1, or the
    // shell's 128 plus the signal number, but not 2.
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("unknown component type 'NoSuchThing'"), std::string::npos) << r.out;
    fs::remove_all(d);
}

}  // namespace

// Files nothing references were never looked at.
TEST(Program, ValidateChecksEveryFileOfTheContentFolder) {
    fs::path d = tempDir("every_file");
    // Works on a copy, because the test plants broken files and the shipped folder must stay as it
    // is.
    fs::copy(SR_CONTENT_DIR, d / "content", fs::copy_options::recursive);
    const fs::path c = d / "content";
    std::ofstream(c / "textures/unused.json") << R"({"kind": "noise", "octaves": 31})";
    std::ofstream(c / "scenes/unlisted.json") << R"({"objects": [{"nam": "x"}]})";
    std::ofstream(c / "sounds/broken.wav") << "RIFF....WAVEjunk";
    std::ofstream(c / "notes.txt") << "hello";
    // The link's own path lies within the folder while its target does not, so a check of the name
    // alone would not notice it.
    fs::create_symlink("/etc/passwd", c / "materials/outside.json");
    Result r = run("validate " + c.string());
    EXPECT_EQ(r.code, 2) << r.out;
    // Five entries are planted and each is one error: the octaves, the misspelled key, the WAV
    // without proper chunks, the text file and the link. Planting another one changes the expected
    // total.
    for (const char* m : {"textures/unused.json: /octaves: expected octaves from 1 to 12, got 31",
                          "scenes/unlisted.json: /objects/0/nam: unknown key 'nam'",
                          "sounds/broken.wav: ", "notes.txt: nothing reads this file",
                          "materials/outside.json: 'materials/outside.json' leads out of the content folder",
                          "5 errors in"})
        EXPECT_NE(r.out.find(m), std::string::npos) << m << "\n" << r.out;
    // Removes the symbolic link itself and does not follow it to its target.
    fs::remove_all(d);
}

namespace saves {

// Reads the bytes as they are, for comparing whole databases. A file that is missing or cannot be
// opened gives an empty string, not an error.
std::string slurp(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// SQL through the sqlite3 shell, as another tool (or another program) would write the file.
void sql(const fs::path& db, const std::string& statements) {
    // The statements stand in double quotes for the shell, so they can hold SQL texts in single
    // quotes, but a double quote, a dollar sign or a backtick in them would be taken by the shell.
    std::string cmd = "sqlite3 '" + db.string() + "' \"" + statements + "\"";
    // A fatal failure only leaves this function. The calling test goes on, with the failure
    // recorded.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// The layout that the cases below treat as the program's own: saves made with it stay in place,
// while a table with the same two columns but no key constraint is moved aside. It has no closing
// semicolon, so callers put one before their INSERT.
const char* kOurs = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID";

// What must have become of prefs.db. MovedAside asks for exactly one copy, equal byte for byte to
// the file before the run. The other two ask for none, and KeptInPlace also compares the file
// itself when the program was meant to fail.
enum class File { Fresh, MovedAside, KeptInPlace };

struct SaveCase {
    const char* name;
    // Runs before the program, in an empty folder that is open to every user. It writes the save
    // and may then narrow the permissions.
    std::function<void(const fs::path& data)> setup;
    const char* args;  // DATA stands for the data folder
    int code;
    std::vector<const char*> messages;
    File file = File::Fresh;
    bool asAnotherUser = false;  // permissions mean nothing to root: run as nobody then
};

// The damaged and hostile saves found by hand, run through the program as a user would.
TEST(Program, DamagedSavesExitCodesAndMessages) {
    // Returns the setup instead of running it. The level is captured by value because the returned
    // function outlives this call.
    auto level = [](int cubeUp) {
        return [cubeUp](const fs::path& d) {
            sql(d / "prefs.db", std::string(kOurs) + "; INSERT INTO prefs VALUES('CubeUP', " + std::to_string(cubeUp) + ")");
        };
    };
    auto healthy = [](const fs::path& d) {
        sql(d / "prefs.db", std::string(kOurs) + "; INSERT INTO prefs VALUES('Gem', 42)");
    };
    auto withSchema = [](const char* schema) { return [schema](const fs::path& d) { sql(d / "prefs.db", schema); }; };
    // The three start levels agree with a clamp to 0..99 and one cube more: 100000 and 2147483647
    // both give a stack of 100, and -7 gives 1. The save is not moved aside for such a value,
    // since its layout is sound.
    const std::vector<SaveCase> cases = {
        // 100000 froze the start; 2^31 - 1 overflowed; a negative level left no cube at all.
        {"huge_start_cube_level", level(100000), "--headless --frames 2 --scene 1 --report - --data-dir DATA", 0,
         {"\"stack\": 100,"}, File::KeptInPlace},
        {"start_cube_level_at_int_max", level(2147483647), "--headless --frames 2 --scene 1 --report - --data-dir DATA",
         0, {"\"stack\": 100,"}, File::KeptInPlace},
        {"negative_start_cube_level", level(-7), "--headless --frames 2 --scene 1 --report - --data-dir DATA", 0,
         {"\"stack\": 1,"}, File::KeptInPlace},
        {"prefs_set_start_cubes_out_of_range", healthy, "prefs set CubeUP int:100000 --data-dir DATA", 2,
         {"\"CubeUP\" holds an integer from 0 to 99, not 100000"}, File::KeptInPlace},
        {"prefs_set_negative_start_cubes", healthy, "prefs set CubeUP int:-1 --data-dir DATA", 2,
         {"from 0 to 99, not -1"}, File::KeptInPlace},
        {"prefs_set_int_array_not_base64", healthy, "prefs set PCubes text:!!! --data-dir DATA", 2,
         {"\"PCubes\" holds an integer array (Base64 text), such as AQAAAAA= for [0]; \"!!!\" is not one"},
         File::KeptInPlace},
        {"prefs_set_date_that_does_not_parse", healthy, "prefs set LastPlay text:yesterday --data-dir DATA", 2,
         {"\"LastPlay\" holds a date text of locale", "\"yesterday\" is not one"}, File::KeptInPlace},
        {"prefs_set_boolean_two", healthy, "prefs set isRateDone int:2 --data-dir DATA", 2, {"from 0 to 1, not 2"},
         File::KeptInPlace},
        // Opened as they were, after which nothing was ever saved again.
        {"prefs_table_without_a_key_constraint", withSchema("CREATE TABLE prefs(key TEXT, value ANY)"),
         "prefs set Gem int:5 --data-dir DATA", 0, {"not a StackRunner save", "kept it as", "Gem = 5"},
         File::MovedAside},
        {"prefs_view", withSchema("CREATE TABLE t(key TEXT, value); CREATE VIEW prefs AS SELECT * FROM t"),
         "prefs set Gem int:5 --data-dir DATA", 0, {"not a StackRunner save: it holds view prefs, table t", "Gem = 5"},
         File::MovedAside},
        // Another program's SQLite file silently gained a prefs table.
        {"another_programs_database", withSchema("CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES('Ann')"),
         "--headless --frames 2 --data-dir DATA", 0, {"not a StackRunner save: it holds table contacts", "kept it as"},
         File::MovedAside},
        // Showed empty progress for the session; an unreadable save was moved aside as damaged.
        {"read_only_save_folder",
         [&](const fs::path& d) {
             // The save has to exist before its permissions can be set. The folder is then 0755
             // and the file 0644, so user 65534 can read both but can neither change the save nor
             // create a file beside it.
             healthy(d);
             fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
             fs::permissions(d / "prefs.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                 fs::perms::others_read);
         },
         "prefs --data-dir DATA", 0, {"cannot write", "Gem ", "= 42"}, File::KeptInPlace, true},
        {"read_only_save_folder_refuses_a_set",
         [&](const fs::path& d) {
             // Exits with 1 where a bad value exits with 2: the arguments are in order here and it
             // is the writing that fails.
             healthy(d);
             fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
         },
         "prefs set Gem int:1 --data-dir DATA", 1, {"cannot write: cannot write"}, File::KeptInPlace, true},
        {"unreadable_save",
         [&](const fs::path& d) {
             healthy(d);
             // Opens the folder fully, so that the closed file alone is what stops the program.
             fs::permissions(d, fs::perms::all);
             fs::permissions(d / "prefs.db", fs::perms::none);
         },
         "--headless --frames 2 --data-dir DATA", 0,
         {"cannot read", "prefs.db: Permission denied (it is left as it is)", "progress will not be saved"},
         File::KeptInPlace, true},
    };
    // The effective user is the one whose rights the system checks when files are opened.
    const bool root = ::geteuid() == 0;
    for (const SaveCase& c : cases) {
        fs::path d = tempDir(std::string("save_") + c.name);
        fs::permissions(d, fs::perms::all);
        c.setup(d);
        const fs::path db = d / "prefs.db";
        // Taken after the setup and before the program runs, as the state to compare with
        // afterwards.
        const std::string before = fs::exists(db) ? slurp(db) : "";
        std::string args = c.args;
        // Replaces the first DATA, the only one in each case. A case without it would make replace
        // throw, as find then returns npos.
        args.replace(args.find("DATA"), 4, d.string());
        // Clearing the supplementary groups matters as well, since the process would otherwise
        // keep the rights of root's groups.
        Result r = c.asAnotherUser && root ? runAs("setpriv --reuid=65534 --regid=65534 --clear-groups", args) : run(args);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.out;
        for (const char* m : c.messages) EXPECT_NE(r.out.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.out;
        std::vector<fs::path> aside;
        // SQLite can keep -wal and -shm files next to a database. They are left out so that the
        // count is of databases alone.
        for (auto& f : fs::directory_iterator(d))
            if (f.path().filename().string().rfind("prefs.db.damaged-", 0) == 0 &&
                f.path().filename().string().find("-wal") == std::string::npos &&
                f.path().filename().string().find("-shm") == std::string::npos)
                aside.push_back(f.path());
        if (c.file == File::MovedAside) {
            // Must be fatal, because the next line reads the first element.
            ASSERT_EQ(aside.size(), 1u) << c.name;
            // Compares inside EXPECT_TRUE so that a failure does not print two binary files.
            EXPECT_TRUE(slurp(aside[0]) == before) << c.name << ": the kept file differs";
        } else {
            EXPECT_TRUE(aside.empty()) << c.name << ": moved aside";
            // A run that succeeds may write to its save, so only the refused ones have to leave
            // the bytes unchanged.
            if (c.file == File::KeptInPlace && c.code != 0) {
                EXPECT_TRUE(slurp(db) == before) << c.name << ": changed";
            }
            if (c.asAnotherUser) {
                // Root can read the file whatever its permissions are, so the comparison is of the
                // real contents. For any other user an unreadable save would give an empty string
                // both times, and the check is waived.
                EXPECT_TRUE(slurp(db) == before || !root) << c.name << ": changed";
            }
        }
        // Gives back the rights that a setup took away, so that the folder can be emptied. The
        // save may be missing, and permissions would throw on that, hence the test for it.
        fs::permissions(d, fs::perms::all);
        if (fs::exists(db)) fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
        fs::remove_all(d);
    }
}

}  // namespace saves
