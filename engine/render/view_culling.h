#pragma once
// What the main camera can see, so that work nobody would see waits: clip players set to cull
// by their renderers, and looping particle effects, pause while they are out of view (a level's
// far stretches cost nearly nothing until the player nears them). It runs before the animation
// and effects systems, from the camera's pose of the frame before (the camera moves in late
// update). One in four of the clip players and emitters is looked at each frame, the others not
// even touched; the bounds get a margin for those frames of camera motion. What lies well past
// the far plane is looked at only every 16 frames or so (at once when the camera jumps), and a
// clip player's renderer bounds are kept until its object moves (turning keeps them): a long
// level's far stretches cost a pointer and a compare each, now and then.

#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/cull_mark.h"
#include "engine/core/system.h"

namespace sr {

class Camera;

// A view frustum as six planes (normal, distance): inside where dot(n, p) + d >= 0 for all.
struct ViewVolume {
    glm::vec4 planes[6];
    static ViewVolume of(const glm::mat4& viewProjection);
    bool seesSphere(const glm::vec3& centre, float radius) const;
};

class ViewCulling : public System {
public:
    void animate(World& world, float dt) override;
    // Whether any view was known this frame (no camera: nothing is culled).
    bool hasView() const { return hasView_; }
    const ViewVolume& volume() const { return volume_; }

private:
    bool looksNow(const CullMark& m) const;
    bool seen(CullMark& m, const glm::vec4& sphere);

    ViewVolume volume_{};
    bool hasView_ = false;
    unsigned round_ = 0;
    uint32_t frame_ = 0;
    uint32_t epoch_ = 1, lastEpoch_ = 0;
    glm::vec3 eye_{INFINITY};
    float far_ = 1000.0f;
};

}  // namespace sr
