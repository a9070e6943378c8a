#pragma once
// Slides an obstacle back and forth across its own right axis, bouncing between the two ends of
// its path. Time along the path is counted in units of Length / Speed but advances by frame time
// times Speed, so a pass takes Length / Speed^2 seconds.

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sr {

class TypeRegistry;

class MovingObstacle : public Component {
public:
    float Speed = 1.0f;
    float Length = 4.0f;
    float Offset = 0.0f;
    bool Right = true;
    glm::vec3 StartPos{0.0f};
    glm::vec3 EndPos{0.0f};
    float time = 0.0f;
    float Duration = 0.0f;

    void start() override;
    void update() override;
    unsigned frameCallbacks() const override { return kUpdate; }

    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
