#pragma once
// A colour: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA" in files.

#include <glm/vec4.hpp>

namespace sr {

struct Color : glm::vec4 {
    using glm::vec4::vec4;
    Color() : glm::vec4(1.0f) {}
    Color(const glm::vec4& v) : glm::vec4(v) {}
};

}  // namespace sr
