/*
 * Keeps a capped list of coloured line segments, filled through Line or add and aged by animate,
 * which drops those whose time has run out.
 */
#include "engine/render/debug_draw.h"

#include <algorithm>

#include "engine/core/world.h"

namespace sr {

void DebugDraw::Line(World& world, const glm::vec3& from, const glm::vec3& to, const glm::vec4& color,
                     float duration, bool depthTest) {
    if (DebugDraw* d = world.system<DebugDraw>()) d->add({from, to, color, std::max(0.0f, duration), depthTest, false});
}

void DebugDraw::add(const DebugLine& line) {
    // A runaway caller must not grow this without bound: the oldest lines make room.
    constexpr size_t kMaxLines = 4096;
    if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin());
    lines_.push_back(line);
}

void DebugDraw::animate(World&, float dt) {
    for (DebugLine& l : lines_) {
        // The first pass only marks a line as shown, so a 0-second line stays at 0 and survives
        // it; the next pass with dt above 0 takes it below 0 and removes it.
        if (l.shown) l.remaining -= dt;
        l.shown = true;
    }
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [](const DebugLine& l) { return l.remaining < 0.0f; }),
                 lines_.end());
}

}  // namespace sr
