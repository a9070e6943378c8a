/*
 * Keeps a trail's recent positions in a ring: sample() drops expired points at the head and
 * appends at the tail, and draw() copies them out oldest first.
 */
#include "engine/render/trail.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/data/type_builder.h"

namespace sr {

void TrailRenderer::pushPoint(const Point& p) {
    if (count_ == ring_.size()) {
        // Full: unroll into a ring twice the size, oldest first.
        std::vector<Point> grown;
        grown.reserve(std::max<size_t>(16, ring_.size() * 2));
        for (size_t i = 0; i < count_; ++i) grown.push_back(point(i));
        grown.resize(grown.capacity());
        ring_ = std::move(grown);
        head_ = 0;
    }
    // With head_ 14, count_ 5 and 16 slots, the new point goes into slot 3.
    ring_[(head_ + count_) % ring_.size()] = p;
    ++count_;
}

void TrailRenderer::sample(double now) {
    while (count_ > 0 && now - point(0).time > double(time)) {
        head_ = (head_ + 1) % ring_.size();
        --count_;
    }
    if (!emitting) return;
    const glm::vec3 p = transform().position();
    // The empty test comes first, as count_ - 1 would wrap around at zero.
    if (count_ == 0 || glm::distance(point(count_ - 1).position, p) >= minVertexDistance) pushPoint({p, now});
}

bool TrailRenderer::draw(render::TrailDraw& out) const {
    out.points.clear();
    for (size_t i = 0; i < count_; ++i) out.points.push_back(point(i).position);
    const glm::vec3 head = transform().position();
    // Joins the ribbon to the object between stored points, without repeating an equal position.
    if (emitting && (out.points.empty() || out.points.back() != head)) out.points.push_back(head);
    out.width = width;
    out.startColor = startColor;
    out.endColor = endColor;
    return out.points.size() >= 2;
}

}  // namespace sr
