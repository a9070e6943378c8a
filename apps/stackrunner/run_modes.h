#pragma once
#include <string>

#include "apps/stackrunner/options.h"
#include "apps/stackrunner/replay.h"

namespace sr::app {
// No window, no sound: fixed frame time, until the frame or time limit.
int runHeadless(const Options& options);
// Plays a --record replay headless, frame for frame, from the run's own settings and saves.
int runReplay(const Options& options);
// The same, drawn offscreen, writing the last frame to --screenshot.
int runReplayPicture(const Options& options);
// Reads options.replayFile and sets `o` up for it (a scratch data folder unless --data-dir);
// endReplay removes that folder again.
bool prepareReplay(const Options& options, Replay& replay, Options& o, std::string& error);
void endReplay(const Options& options, const Options& o);
// The window (or an offscreen surface for --screenshot) with the real renderer and sound.
int runWindowed(const Options& options);
// A top-down picture of a level's track (--png), and its counts on stdout as one JSON line.
int runMapCommand(const Options& options);
// The game in a browser page (the emscripten build): returns to the browser, which then calls
// the frames.
int runWeb(const Options& options);
}  // namespace sr::app
