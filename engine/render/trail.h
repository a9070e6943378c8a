#pragma once
// A ribbon behind a moving object: each frame the object's position is sampled; a point is added
// once the object has moved `minVertexDistance` from the last one, and points older than `time`
// seconds drop off. Colours run from startColor at the object to endColor at the oldest point and
// may be changed at run time.

#include <vector>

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

    void clear() { head_ = count_ = 0; }
    // Called by the EffectsSystem once a frame with the game time.
    void sample(double now);
    // The ribbon as drawn: the stored points, oldest first, then the object's position.
    bool draw(render::TrailDraw& out) const;
    size_t pointCount() const { return count_; }

    void onEnable() override { clear(); }
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);

private:
    struct Point {
        glm::vec3 position;
        double time;
    };
    // The points, oldest first, in a ring that keeps its storage: a trail in steady motion
    // allocates nothing.
    const Point& point(size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
    void pushPoint(const Point& p);
    std::vector<Point> ring_;
    size_t head_ = 0, count_ = 0;
};

}  // namespace sr
