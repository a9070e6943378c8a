// Replays: a recorded run plays back headless to the same report, from its own saves, clock and
// frame times; a damaged or mismatched replay file is refused with the place and the reason.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/replay.h"
#include "apps/stackrunner/run_modes.h"
#include "engine/core/input.h"
#include "engine/prefs/date_text.h"
#include "engine/prefs/prefs_store.h"

namespace sr::app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Ties the folder to a scope: the destructor also runs when a failed ASSERT leaves the test early.
// Objects that keep files open in it have to be declared later or in an inner block, so that they
// are gone first.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& name)
        : path(fs::temp_directory_path() / ("sr_replay_" + std::to_string(::getpid()) + "_" + name)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// A missing or empty file makes parse throw, which fails the test at that point instead of
// comparing an empty report.
json readJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// The figures of the machine, not of the run: wall time, allocations, the start's times, what
// was drawn, and the app-services check, which a worker finishes on the wall clock.
json outcome(json report) {
    // Works on its own copy of the report. Erasing a key that is absent does nothing, so a report
    // may lack some of these. A new figure that depends on the machine has to be added here, or
    // the comparison of two runs will fail.
    for (const char* k : {"frame_ms", "allocs_per_frame", "start", "draw_calls", "triangles", "app_services_initialized"})
        report.erase(k);
    return report;
}

// Gives only the recording, the report and the content, and no data folder, input script or scene,
// since those belong to the recorded run. Returns the exit code of runReplay.
int replay(const fs::path& file, const fs::path& report) {
    Options o;
    o.replayFile = file.string();
    o.reportFile = report.string();
    o.contentDir = SR_CONTENT_DIR;
    return runReplay(o);
}

TEST(Replay, ARecordedRunPlaysBackToTheSameReport) {
    TempDir dir("same");
    const fs::path data = dir.path / "data";
    {
        // Progress from earlier sessions, and a last play five hours ago: its reward depends on
        // the clock at the start, which the replay must take from the recording.
        fs::create_directories(data);
        // Lives in a block of its own so that the store is closed before the app opens the same
        // folder.
        PrefsStore store(data);
        store.setInt("Gem", 40);
        store.setString("LastPlay", formatLocalDateTime(localNow() - std::chrono::hours(5)));
    }
    // The frame times below average 0.020875 s, so the last scripted event at 1.1 s falls near
    // frame 53. That is well before frame 90, where the events fed by hand begin, and the two
    // sources do not overlap.
    std::ofstream(dir.path / "input.json") << R"([{"t": 0.3, "type": "down", "x": 540, "y": 600},
        {"t": 0.35, "type": "up", "x": 540, "y": 600}, {"t": 0.8, "type": "keydown", "key": "right"},
        {"t": 1.1, "type": "keyup", "key": "right"}])";
    Options o;
    o.headless = true;
    o.scene = 1;
    o.contentDir = SR_CONTENT_DIR;
    o.dataDir = data.string();
    o.inputFile = (dir.path / "input.json").string();
    o.recordFile = (dir.path / "run.jsonl").string();
    o.reportFile = (dir.path / "recorded.json").string();
    json recorded;
    {
        // The block ends the app before the saves are changed and the replay starts.
        GameApp app;
        std::string error;
        ASSERT_TRUE(app.start(o, error)) << error;
        Input& in = app.world().input();
        // Uneven frame times, as a window's clock gives them.
        const float dts[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.021f, 0.0125f};
        // Each event is fed before the frame of the same number, so that frame is the first to see
        // it. In all the run lasts 240 times 0.020875 s, about 5 s.
        for (int i = 0; i < 240; ++i) {
            // What the window feeds between frames: a drag, the stick, the pause overlay and its
            // buttons (Mute, then Resume), a focus loss.
            if (i == 90) in.pointerDown({400, 700});
            // Moves 12 pixels a frame, from 412 at frame 91 to 628 at frame 109. The release at
            // 640 in frame 110 is the next step, so the drag has no jump.
            if (i > 90 && i < 110) in.pointerMove({400.0f + 12.0f * float(i - 90), 700});
            if (i == 110) in.pointerUp({640, 700});
            if (i == 120) app.setStick(0.9f);
            if (i == 140) app.setStick(0.0f);
            if (i == 150) app.setMenu(true);
            // Press and release come before the same frame, so the recording must keep several
            // events of one frame and their order.
            if (i == 152) in.pointerDown({540, 910}), in.pointerUp({540, 910});
            if (i == 155) in.pointerDown({540, 1060}), in.pointerUp({540, 1060});
            if (i == 170) app.pause(true);
            if (i == 171) app.pause(false);
            app.frame(dts[i % 4]);
        }
        EXPECT_TRUE(app.muted()) << "the overlay's Mute button was pressed";
        EXPECT_FALSE(app.menuOpen()) << "and then its Resume button";
        // Has to come before the report is read, as the run is only closed and its report complete
        // after it.
        ASSERT_TRUE(app.finish(error)) << error;
        recorded = readJson(o.reportFile);
    }
    // The save held 40 at the start, so a larger wallet shows that the recording really contains
    // something that depends on the clock.
    EXPECT_GT(recorded["wallet"].get<int>(), 40) << "the away reward was paid";
    // Guards the comparison below: if the input had done nothing, a replay that ignored it would
    // pass as well.
    EXPECT_GT(std::abs(recorded["graphics_x"].get<double>()), 0.05) << "the run was steered";
    // The player's saves move on after the recording; the replay starts from the recorded ones.
    PrefsStore(data).setInt("Gem", 0);
    ASSERT_EQ(replay(dir.path / "run.jsonl", dir.path / "replayed.json"), 0);
    json replayed = readJson(dir.path / "replayed.json");
    EXPECT_EQ(outcome(replayed), outcome(recorded));
    EXPECT_EQ(PrefsStore(data).getInt("Gem"), 0) << "a replay never writes the player's saves";
}

TEST(Replay, AReplayOfOtherContentIsRefused) {
    TempDir dir("content");
    const fs::path content = dir.path / "content";
    fs::copy(SR_CONTENT_DIR, content, fs::copy_options::recursive);
    Options o;
    o.headless = true;
    o.contentDir = content.string();
    o.dataDir = (dir.path / "data").string();
    o.recordFile = (dir.path / "run.jsonl").string();
    {
        GameApp app;
        std::string error;
        ASSERT_TRUE(app.start(o, error)) << error;
        for (int i = 0; i < 5; ++i) app.frame(1.0f / 60.0f);
        ASSERT_TRUE(app.finish(error)) << error;
    }
    // One added text file is enough to make this other content, although the scenes themselves are
    // unchanged.
    std::ofstream(content / "tuning_note.txt") << "a level designer's change\n";
    Options r;
    r.replayFile = o.recordFile;
    r.contentDir = content.string();
    ::testing::internal::CaptureStderr();
    // Runs inside the test process, which is why stderr is captured here and not read from a pipe.
    EXPECT_EQ(runReplay(r), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("--replay: the replay was recorded with another version of the content"), std::string::npos) << err;
    EXPECT_NE(err.find("Record it again with this content"), std::string::npos) << err;
}

// One faulty file and the exact error it must give. The message leaves out the path, which differs
// from run to run, and the test puts it in front.
struct DamagedCase {
    const char* name;
    std::string text;
    std::string message;  // after "FILE"
    // Found by GoogleTest when it prints a parameter, so a failure shows the case's name and not
    // the raw bytes of the struct.
    friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

// A valid header, without its line end. SaveOfNoStoredForm cuts off the last 12 characters, which
// are the saves object, the closing brace and the space before them, so a change to this ending
// must change that number too.
const std::string kHeader =
    R"({"stackrunner_replay": 1, "program": "0.4.0", "content": "0123456789abcdef", "scene": 1, "size": [540, 960],)"
    R"( "ads": {"settings": [], "drawn": true, "close_themselves": false}, "clock": 0, "saves": {"Gem": 3}})";
// A valid first frame, so in the cases that use it the fault lies further on.
const std::string kFrame0 = R"({"f": 0, "dt": 0.016, "in": [["down", 270, 480], ["keydown", "right"], ["menu", 1]]})";

class DamagedReplay : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedReplay, IsRefusedNamingTheLineAndTheFault) {
    const DamagedCase& c = GetParam();
    TempDir dir(c.name);
    const fs::path file = dir.path / "r.jsonl";
    std::ofstream(file) << c.text;
    Replay r;
    std::string error;
    EXPECT_FALSE(readReplay(file.string(), r, error));
    // Compares the whole text, not a part of it, so any change of wording in the reader has to be
    // made in the table as well.
    EXPECT_EQ(error, file.string() + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedReplay,
    ::testing::Values(
        DamagedCase{"Empty", "", ": empty; a replay starts with its header line"},
        DamagedCase{"NotAReplay", "{\"scenes\": []}\n",
                    ":1: not a stackrunner replay (its first line has no \"stackrunner_replay\" format number)"},
        DamagedCase{"NewerFormat", "{\"stackrunner_replay\": 2}\n",
                    ":1: replay format 2 is newer than this program reads (1); play it with a newer stackrunner"},
        DamagedCase{"HeaderWithoutSize", "{\"stackrunner_replay\": 1, \"program\": \"0.4.0\", \"content\": \"x\", \"scene\": 0}\n",
                    ":1: \"size\" must be [width, height] in pixels, 16 to 16384"},
        DamagedCase{"SaveOfNoStoredForm", kHeader.substr(0, kHeader.size() - 12) + "{\"Gem\": 1.5}}\n",
                    ":1: saved key \"Gem\" must hold a 32-bit whole number or a text"},
        DamagedCase{"LineCutMidway", kHeader + "\n" + kFrame0 + "\n{\"f\": 1, \"dt\": 0.0\n",
                    ":3: invalid JSON at column 19: syntax error while parsing object - unexpected end of input; expected '}'"},
        DamagedCase{"MissingFrame", kHeader + "\n" + kFrame0 + "\n{\"f\": 2, \"dt\": 0.016}\n",
                    ":3: frame 1 expected, found frame 2 (lines missing or out of order)"},
        DamagedCase{"NegativeFrameTime", kHeader + "\n{\"f\": 0, \"dt\": -1}\n",
                    ":2: frame 0: \"dt\" must be its time in seconds (0 to 60)"},
        DamagedCase{"UnknownEvent", kHeader + "\n{\"f\": 0, \"dt\": 0.016, \"in\": [[\"jump\"]]}\n",
                    ":2: frame 0, event 0: unknown kind 'jump' (expected down, move, up, keydown, keyup, size, stick, "
                    "menu, mute, pause)"},
        DamagedCase{"PointerWithoutPosition", kHeader + "\n{\"f\": 0, \"dt\": 0.016, \"in\": [[\"down\", 3]]}\n",
                    ":2: frame 0, event 0: \"down\" is [kind, x, y]"},
        DamagedCase{"StickPastItsEnd", kHeader + "\n{\"f\": 0, \"dt\": 0.016, \"in\": [[\"stick\", 7]]}\n",
                    ":2: frame 0, event 0: \"stick\" needs a position from -1 to 1"},
        DamagedCase{"CutOffRecording", kHeader + "\n" + kFrame0 + "\n",
                    ":2: the replay stops after frame 1 without its end line (the recording was cut off)"},
        DamagedCase{"EndCountsOtherFrames", kHeader + "\n" + kFrame0 + "\n{\"end\": 5}\n",
                    ":3: the end line counts 5 frames, the file has 1"},
        DamagedCase{"TextAfterTheEnd", kHeader + "\n" + kFrame0 + "\n{\"end\": 1}\n{\"f\": 1, \"dt\": 0.016}\n",
                    ":4: text after the end line"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Replay, AWholeFileReadsBackItsSetupAndEvents) {
    TempDir dir("whole");
    const fs::path file = dir.path / "r.jsonl";
    // The frame line ends in a carriage return and line feed, the others in a line feed alone, so
    // the reader has to take both.
    std::ofstream(file) << kHeader << "\n" << kFrame0 << "\r\n{\"end\": 1}\n";
    Replay r;
    std::string error;
    ASSERT_TRUE(readReplay(file.string(), r, error)) << error;
    EXPECT_EQ(r.setup.scene, 1);
    EXPECT_EQ(r.setup.width, 540);
    ASSERT_EQ(r.setup.saves.size(), 1u);
    // std::get throws if the value was read as a text, so this checks the stored type as well as
    // the number.
    EXPECT_EQ(std::get<std::int32_t>(r.setup.saves[0].value), 3);
    ASSERT_EQ(r.frames.size(), 1u);
    ASSERT_EQ(r.frames[0].events.size(), 3u);
    EXPECT_EQ(r.frames[0].events[1].key, "right");
    // The third event is the menu with the number 1, which must come out as a true flag.
    EXPECT_TRUE(r.frames[0].events[2].on);
}

}  // namespace
}  // namespace sr::app
