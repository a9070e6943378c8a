#pragma once
// The browser side of the program (emscripten build only): the page's frame callback, the
// ready signal the page and its tests wait for, and the saves folder that lives in IndexedDB.
//
// The page (shell.html with pre.js) mounts the saves folder and fills it from IndexedDB before
// main runs, so the game opens its saves as on the desktop. Every SQLite sync or delete in that
// folder schedules a copy back to IndexedDB (installSavesSync), so a write the game was told
// succeeded survives the tab being closed right after.

#include <functional>
#include <string>

namespace sr::platform::web {

// Where the saves live in the page's file system.
const char* savesDir();
// Wraps SQLite's default file system so that syncs and deletes are copied to IndexedDB.
// Call before any database is opened. False (with a message) when SQLite refused it.
bool installSavesSync(std::string& error);

// True when the page asked for frames to advance only through stackrunner.step(n) (the browser
// test does, so its pictures do not depend on the machine's speed).
bool manualFrames();
// Hands the browser the frame callback: called once per display frame from now on. Returns to
// the browser (main does not continue).
void runFrames(std::function<void()> frame);
// Runs the frame callback n times now (manual frames).
void stepFrames(int n);

// Stops the frames and shows `message` on the page (and its log).
void stopWithError(const std::string& message);

// The page's clock in seconds.
double nowSeconds();
// Tells the page (and its tests) the first frame is on the canvas.
void signalReady();

}  // namespace sr::platform::web
