#pragma once
// The user's folders as the desktop names them (XDG user directories), for the screenshots the
// F12 key takes.

#include <ctime>
#include <functional>
#include <string>

namespace sr::platform {

// The value of `key` (e.g. "XDG_PICTURES_DIR") in the text of a user-dirs.dirs file, with
// "$HOME" expanded; "" when the file does not set it or sets it to something relative.
std::string xdgUserDir(const std::string& dirsFileText, const std::string& key, const std::string& home);

// XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Pictures.
// `env` reads the environment (tests pass their own).
std::string picturesFolder(const std::function<const char*(const char*)>& env);
std::string picturesFolder();

// Makes `folder` if missing and reserves a new file in it named after `now`
// (stackrunner-2026-12-23-235959.png, then -2, -3, ... when taken). "" with `error` on failure.
std::string reserveScreenshotFile(const std::string& folder, std::time_t now, std::string& error);

}  // namespace sr::platform
