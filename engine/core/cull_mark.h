#pragma once
// What the view culling (engine/render/view_culling.h) keeps on each component it looks at:
// where its bounds were and when to look again, so that far things cost nearly nothing a frame.

#include <cstdint>

#include <glm/glm.hpp>

namespace sr {

struct CullMark {
    glm::vec4 sphere{0.0f, 0.0f, 0.0f, -1.0f};  // world centre and radius (< 0: nothing to see)
    uint32_t takenAt = 0;  // the culling's frame the sphere was taken in
    uint32_t again = 0;    // far off: the culling's frame to look again
    uint32_t epoch = 0;    // the camera's jumps so far, when `again` was set
};

}  // namespace sr
