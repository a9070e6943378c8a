#pragma once
// Replays: what a person did in the window, frame by frame, played back headless to the same
// outcome.
//
// The file is JSON lines. Line 1 is the header: the format, the program and content versions,
// and everything else that decides the run (scene, seed, screen size, fixed frame time, ad
// settings, the local clock and the saved progress at the start). Then one line per frame:
//   {"f": 0, "dt": 0.0166, "in": [["down", 270, 480], ["keydown", "right"], ["menu", 1]]}
// with the frame's time and what reached the game before it ran, in order: pointer
// down/move/up (pixels from the bottom-left), keydown/keyup, a new screen size, the stick,
// and the window's own actions (pause overlay, mute, focus pause) as on/off. The last line is
// {"end": frames}; a file without it was cut off.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/input.h"
#include "engine/prefs/prefs_store.h"

namespace sr::app {

inline constexpr int kReplayFormat = 1;

struct ReplayEvent {
    enum class Kind { Down, Move, Up, KeyDown, KeyUp, Size, Stick, Menu, Mute, Pause };
    Kind kind = Kind::Down;
    glm::vec2 pos{0.0f};   // pointer events
    std::string key;       // key events
    glm::ivec2 size{0};    // Size
    float value = 0.0f;    // Stick
    bool on = false;       // Menu, Mute, Pause
};

struct ReplayFrame {
    float dt = 0.0f;
    std::vector<ReplayEvent> events;
};

struct ReplaySetup {
    int format = kReplayFormat;
    std::string program;  // the program's version
    std::string content;  // contentVersion() of the content folder
    int scene = 0;        // the scene list's index; -1 with sceneFile
    std::string sceneFile;
    std::string sceneFileVersion;  // contentVersion() of the scene file alone
    std::optional<int> seed;
    int width = 1080, height = 1920;
    std::optional<double> dt;  // the run's fixed frame time, when it had one
    std::vector<std::string> ads;
    bool adsDrawn = true, adsCloseThemselves = false;
    int64_t localClock = 0;  // local seconds since the epoch at the start
    std::vector<PrefsStore::Entry> saves;
};

struct Replay {
    ReplaySetup setup;
    std::vector<ReplayFrame> frames;
};

// A short fingerprint of every file under `path` (or of the one file `path` names): their
// relative names and bytes. Empty with `error` when it cannot be read.
std::string contentVersion(const std::filesystem::path& path, std::string& error);

// Reads a whole replay; a damaged one gives "FILE:LINE: what was wrong".
bool readReplay(const std::string& file, Replay& out, std::string& error);

// Writes a replay as the run goes: events are gathered as they reach the game, and each frame's
// line is written when the frame starts.
class ReplayRecorder final : public InputTap {
public:
    bool open(const std::string& file, const ReplaySetup& setup, std::string& error);
    void fed(Kind kind, glm::vec2 pos, const std::string& key, glm::ivec2 size) override;
    void stick(float x);
    // The window's own actions: the pause overlay, mute, the focus pause.
    void action(ReplayEvent::Kind kind, bool on);
    // What reached the game since the last frame, with this frame's time.
    void writeFrame(float dt);
    // The end line; false with `error` when the file could not be written.
    bool finish(std::string& error);

private:
    std::ofstream out_;
    std::string file_;
    std::vector<ReplayEvent> pending_;
    long frames_ = 0;
    float stick_ = 0.0f;
    bool finished_ = false;
};

}  // namespace sr::app
