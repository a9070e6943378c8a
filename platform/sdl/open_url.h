#pragma once
// Hands a web address to the user's browser.

#include <string>

namespace sr::platform {

// SDL_OpenURL: the desktop's default browser (xdg-open on Linux), a new tab in the browser build.
// False with SDL's message when it could not. The caller checks what it hands over.
bool openUrl(const std::string& url, std::string& error);

}  // namespace sr::platform
