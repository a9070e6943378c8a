#pragma once
// Window coordinates (points, top-left origin) to drawable pixels with a bottom-left origin, the
// way sr::Input wants them. Kept apart from SDL so the arithmetic is tested on its own.

#include <glm/glm.hpp>

namespace sr::platform {

// A mouse position in window points. On high-DPI screens the drawable has more pixels than the
// window has points, so the position is scaled by drawable / window.
glm::vec2 windowPointToPixels(glm::vec2 point, glm::ivec2 windowSize, glm::ivec2 drawableSize);

// A touch position normalised to [0, 1] across the window, top-left origin.
glm::vec2 touchToPixels(glm::vec2 normalised, glm::ivec2 drawableSize);

// The largest size of the same shape as `wanted` that fits in `available` (never larger than
// wanted), so a phone-shaped window fits a short laptop screen.
glm::ivec2 fitWindowSize(glm::ivec2 wanted, glm::ivec2 available);

}  // namespace sr::platform
