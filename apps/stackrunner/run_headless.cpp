/*
 * Runs the game without a window, either at a fixed step up to a limit or from a recorded replay.
 * For a replay, prepareReplay turns the recorded header into options, the frames are fed one by
 * one, and endReplay clears up; the offscreen picture run shares those two helpers. The run
 * functions return 0 on success and 2 on failure.
 */
#include <filesystem>
#include <iostream>

#include <stdlib.h>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/replay.h"
#include "apps/stackrunner/run_modes.h"

namespace sr::app {

namespace {
void printError(const std::string& error) {
    std::cerr << "stackrunner: " << error << (error.empty() || error.back() == '\n' ? "" : "\n");
}
}  // namespace

int runHeadless(const Options& options) {
    // The loop below ends only through limitReached, so a run with neither limit is refused before
    // the game starts.
    if (!options.frames && !options.seconds) {
        std::cerr << "stackrunner: --headless needs --frames N or --seconds S\n";
        return 2;
    }
    GameApp app;
    std::string error;
    if (!app.start(options, error)) {
        printError(error);
        return 2;
    }
    const float dt = float(options.dt.value_or(1.0 / 60.0));
    while (!app.limitReached()) app.frame(dt);
    if (!app.finish(error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    return 0;
}

bool prepareReplay(const Options& options, Replay& replay, Options& o, std::string& error) {
    if (!readReplay(options.replayFile, replay, error)) return error = "--replay: " + error, false;
    const ReplaySetup& s = replay.setup;
    o = options;
    o.headless = true;
    // Both scene choices from the command line are cleared first, so exactly one is set
    // afterwards: a header with scene -1 and a scene file leaves o.scene empty.
    o.scene.reset();
    o.sceneFile.clear();
    if (s.sceneFile.empty())
        o.scene = s.scene;
    else
        o.sceneFile = s.sceneFile;
    o.seed = s.seed;
    // The recorded run's saves are copied into memory: a replay never touches the player's.
    o.scratchSave = true;
    o.width = s.width;
    o.height = s.height;
    o.dt = s.dt;
    o.ads = s.ads;
    // The recorded frames decide the length of the run, so limits given on the command line are
    // dropped.
    o.frames.reset();
    o.seconds.reset();
    // The services keep files in the data folder; unless one is named they go to a scratch one.
    if (o.dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "stackrunner-replay-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the string's own buffer, so afterwards
        // pattern holds the name of the folder really made.
        if (!mkdtemp(pattern.data()))
            return error = "--replay: cannot make a scratch data folder in " +
                           std::filesystem::temp_directory_path().string(),
                   false;
        o.dataDir = pattern;
    }
    return true;
}

void endReplay(const Options& options, const Options& o) {
    std::error_code ec;
    // After a successful prepareReplay o.dataDir is filled either way; only the caller's original
    // options tell a scratch folder from one the user named, which must stay. A failed removal is
    // ignored.
    if (options.dataDir.empty() && !o.dataDir.empty()) std::filesystem::remove_all(o.dataDir, ec);
}

int runReplay(const Options& options) {
    Replay replay;
    Options o;
    std::string error;
    if (!prepareReplay(options, replay, o, error)) {
        printError(error);
        return 2;
    }
    int code = 0;
    {
        GameApp app;
        app.playReplay(&replay);
        if (!app.start(o, error)) {
            printError(error);
            code = 2;
        } else {
            for (const ReplayFrame& f : replay.frames) {
                app.feedReplayFrame(f);
                app.frame(f.dt);
            }
            if (!app.finish(error)) {
                printError(error);
                code = 2;
            }
        }
    }
    endReplay(options, o);
    return code;
}

}  // namespace sr::app
