/*
 * Passes the address to SDL and makes sure a failure always comes with a message.
 */
#include "platform/sdl/open_url.h"

#include <SDL.h>

namespace sr::platform {

bool openUrl(const std::string& url, std::string& error) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    error = SDL_GetError();
    if (error.empty()) error = "SDL_OpenURL failed";
    return false;
}

}  // namespace sr::platform
