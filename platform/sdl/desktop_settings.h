#pragma once
// The desktop program's own settings, kept between launches in a small JSON file in the data
// folder (beside the saved progress, never inside it):
//   {"window": {"x": 120, "y": 80, "width": 540, "height": 960}, "fullscreen": false, "muted": false}
// A file that cannot be read as such is set aside beside itself, the defaults are used, and the
// caller gets a message saying which file and what was wrong; the game goes on.

#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace sr::platform {

struct DesktopSettings {
    std::optional<glm::ivec2> position;  // the window's top-left on the desktop; none: centred
    std::optional<glm::ivec2> size;      // the windowed size in points; none: the phone shape
    bool fullscreen = false;
    bool muted = false;
    bool operator==(const DesktopSettings&) const = default;
};

inline constexpr const char* kDesktopSettingsFile = "desktop.json";
inline constexpr int kMinWindowSide = 64;
inline constexpr int kMaxWindowSide = 16384;
inline constexpr int kMaxWindowCoordinate = 65536;  // either way from the desktop's origin

// Reads settings from `text`; false with `problem` naming the field and what was wrong.
bool parseDesktopSettings(const std::string& text, DesktopSettings& out, std::string& problem);
std::string formatDesktopSettings(const DesktopSettings& settings);

// Reads the file at `path`. A missing file gives the defaults quietly; a damaged one gives the
// defaults, is renamed to PATH.damaged-DATE-TIME, and `warning` says so (empty otherwise).
DesktopSettings loadDesktopSettings(const std::string& path, std::string& warning);
// Writes the file whole or not at all (a temporary beside it, flushed, then renamed over it).
bool saveDesktopSettings(const std::string& path, const DesktopSettings& settings, std::string& error);

}  // namespace sr::platform
