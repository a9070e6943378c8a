/*
 * Finds and creates the user's data folder, and reports the SDL version in use.
 */
#include "platform/sdl/pref_path.h"

#include <cstdlib>
#include <filesystem>

#include <SDL.h>

namespace sr::platform {

std::string prefPath(const char* org, const char* app) {
    char* p = SDL_GetPrefPath(org, app);
    std::string dir = p ? p : "";
    SDL_free(p);
    if (dir.empty()) {
        const char* home = std::getenv("HOME");
        dir = std::string(home ? home : ".") + "/.local/share/" + org + "/" + app + "/";
    }
    std::error_code ec;
    // A failure is not reported here; the path is returned either way.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace sr::platform

namespace sr::platform {

std::string sdlVersion() {
    SDL_version v;
    // Asks the loaded library, which can differ from the headers the program was built with.
    SDL_GetVersion(&v);
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace sr::platform
