#pragma once
// Where the game keeps its files for this user (SDL's preference folder), made if missing.

#include <string>

namespace sr::platform {

// SDL_GetPrefPath(org, app), or ~/.local/share/<org>/<app>/ when SDL cannot say; ends in '/'.
std::string prefPath(const char* org, const char* app);

// The SDL library the program runs on, as "major.minor.patch" (for --version).
std::string sdlVersion();

}  // namespace sr::platform
