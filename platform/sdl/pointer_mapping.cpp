/*
 * Pure arithmetic on positions and sizes: scaling to pixels, turning y upwards, and shrinking a
 * window to fit.
 */
#include "platform/sdl/pointer_mapping.h"

#include <algorithm>
#include <cmath>

namespace sr::platform {

glm::vec2 windowPointToPixels(glm::vec2 point, glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    // A window side of zero would otherwise divide by zero.
    const glm::vec2 win = glm::max(glm::vec2(windowSize), glm::vec2(1.0f));
    const glm::vec2 scale = glm::vec2(drawableSize) / win;
    const glm::vec2 px = point * scale;
    return {px.x, float(drawableSize.y) - px.y};
}

glm::vec2 touchToPixels(glm::vec2 normalised, glm::ivec2 drawableSize) {
    return {normalised.x * float(drawableSize.x), (1.0f - normalised.y) * float(drawableSize.y)};
}

glm::ivec2 fitWindowSize(glm::ivec2 wanted, glm::ivec2 available) {
    if (wanted.x <= 0 || wanted.y <= 0 || available.x <= 0 || available.y <= 0) return wanted;
    // The tighter side decides: 540x960 in 1440x720 gives min(1, 2.67, 0.75), so 405x720.
    const float scale = std::min({1.0f, float(available.x) / float(wanted.x),
                                  float(available.y) / float(wanted.y)});
    // Rounded down to stay within the space, but never to zero.
    return {std::max(1, int(std::floor(float(wanted.x) * scale))),
            std::max(1, int(std::floor(float(wanted.y) * scale)))};
}

}  // namespace sr::platform
