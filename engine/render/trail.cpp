#include "engine/render/trail.h"

#include "engine/core/game_object.h"
#include "engine/data/type_builder.h"

namespace sr {

void TrailRenderer::sample(double now) {
    while (!points_.empty() && now - points_.front().time > double(time)) points_.pop_front();
    if (!emitting) return;
    const glm::vec3 p = transform().position();
    if (points_.empty() || glm::distance(points_.back().position, p) >= minVertexDistance) points_.push_back({p, now});
}

bool TrailRenderer::draw(render::TrailDraw& out) const {
    out.points.clear();
    for (auto& p : points_) out.points.push_back(p.position);
    const glm::vec3 head = transform().position();
    if (emitting && (out.points.empty() || out.points.back() != head)) out.points.push_back(head);
    out.width = width;
    out.startColor = startColor;
    out.endColor = endColor;
    return out.points.size() >= 2;
}

}  // namespace sr
