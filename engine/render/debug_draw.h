#pragma once
// Development lines in world space that the renderer draws while the frame-time overlay is on:
// each lasts its duration in game time (0: one frame) and may skip the depth test so it shows
// through the scene. Nothing in play reads them. Add one to the world (PresentationSystems does).

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/system.h"

namespace sr {

struct DebugLine {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    glm::vec4 color{1.0f, 0.0f, 0.0f, 1.0f};
    float remaining = 0.0f;  // seconds of game time left
    bool depthTest = true;
    bool shown = false;      // drawn at least once (a 0-second line lives one frame)
};

class DebugDraw final : public System {
public:
    // Adds a line to the world's DebugDraw; nothing when the world has none (tools, tests).
    static void Line(World& world, const glm::vec3& from, const glm::vec3& to, const glm::vec4& color,
                     float duration, bool depthTest);

    void add(const DebugLine& line);
    const std::vector<DebugLine>& lines() const { return lines_; }
    void animate(World& world, float dt) override;

private:
    std::vector<DebugLine> lines_;
};

}  // namespace sr
