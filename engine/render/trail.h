#pragma once
// A ribbon behind a moving object: each frame the object's position is sampled; a point is added
// once the object has moved `minVertexDistance` from the last one, and points older than `time`
// seconds drop off. Colours run from startColor at the object to endColor at the oldest point and
// may be changed at run time.

#include <deque>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/color.h"
#include "engine/render/render_list.h"

namespace sr {

class TrailRenderer : public Component {
public:
    float time = 0.5f;
    float width = 0.5f;
    Color startColor;
    Color endColor{glm::vec4(1.0f, 1.0f, 1.0f, 0.0f)};
    float minVertexDistance = 0.1f;
    bool emitting = true;

    void clear() { points_.clear(); }
    // Called by the EffectsSystem once a frame with the game time.
    void sample(double now);
    // The ribbon as drawn: the stored points, oldest first, then the object's position.
    bool draw(render::TrailDraw& out) const;
    size_t pointCount() const { return points_.size(); }

    void onEnable() override { clear(); }
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);

private:
    struct Point {
        glm::vec3 position;
        double time;
    };
    std::deque<Point> points_;
};

}  // namespace sr
