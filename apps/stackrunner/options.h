#pragma once
// Command line of the stackrunner program.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sr::app {

struct Options {
    std::string command = "run";  // run | validate | prefs | notifications | map | help
    std::vector<std::string> commandArgs;  // what follows validate/prefs
    bool headless = false;
    std::optional<int> scene;
    std::string sceneFile;
    // The generated level (the last scene) built from this seed, on a scratch save in memory.
    std::optional<int> seed;
    // The saves live in memory for this run only (the map tool; --seed).
    bool scratchSave = false;
    std::string png;  // map: the picture to write
    bool overlay = false;  // start with the frame-time overlay on (F3)
    std::optional<long> frames;
    std::optional<double> seconds;
    std::optional<double> dt;  // fixed frame time; headless default 1/60
    std::string inputFile;
    std::string recordFile;  // --record: write a replay of this run
    std::string replayFile;  // --replay: play one back headless
    int width = 1080, height = 1920;
    bool sizeGiven = false;
    std::string dataDir;
    std::string reportFile;  // "-" for stdout
    std::string screenshot;
    std::string contentDir;
    std::vector<std::string> ads;  // --ads specs, applied in order over the authored ad settings
    // --fullscreen / --windowed: for this launch, over the kept window setting.
    std::optional<bool> fullscreen;
    bool help = false;
    bool version = false;
    // Integer saves written before the first scene loads (the bot's level and seed).
    std::vector<std::pair<std::string, int>> presetInts;
};

// Fills `out`; on a bad argument returns false with a message naming it.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
const char* usageText();
// What one command does and takes; null for a name that is no command.
const char* commandHelpText(const std::string& command);

}  // namespace sr::app
