#pragma once
// What the main camera can see, so that work nobody would see waits: clip players set to cull
// by their renderers, and looping particle effects, pause while they are out of view (a level's
// far stretches cost nearly nothing until the player nears them). It runs before the animation
// and effects systems, from the camera's pose of the frame before (the camera moves in late
// update); the bounds get a margin for that frame of camera motion.
//
// The culling keeps its own compact record of the enabled clip players and emitters (the world
// tells it as they are switched on and off) and looks at one only when it is due: things in
// range every few frames, in turn; things past the far plane when the camera could first have
// come near them (it moves at most `kJump` a frame; a bigger move looks at everything at once).
// A thing whose transform moves (its own move or a parent's) is looked at again in the next
// culling pass, so one moved into view is seen in the frame it moved (when it moved before the
// culling ran: update, routines, fixed steps). A long level's far stretches cost one compare
// each a frame, in one array, and nothing else.

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component_index.h"
#include "engine/core/system.h"
#include "engine/core/transform.h"

namespace sr {

class Camera;
class Component;

// A view frustum as six planes (normal, distance): inside where dot(n, p) + d >= 0 for all.
struct ViewVolume {
    glm::vec4 planes[6];
    static ViewVolume of(const glm::mat4& viewProjection);
    bool seesSphere(const glm::vec3& centre, float radius) const;
};

class ViewCulling : public System, private EnabledWatcher {
public:
    ViewCulling();
    ~ViewCulling() override;
    void animate(World& world, float dt) override;
    // Whether any view was known this frame (no camera: nothing is culled).
    bool hasView() const { return hasView_; }
    const ViewVolume& volume() const { return volume_; }
    // Lets go of the world's components (the world stays); the next animate takes them up again.
    void detach();
    // How many clip players and emitters it keeps a record of, and how many it looked at in its
    // last pass.
    size_t watched() const { return entries_.size() - free_.size(); }
    size_t lookedAt() const { return lookedAt_; }
    // For things that need not move while nobody could see them (a far moving wall): for how many
    // frames from now the sphere stays past the far plane (with the margin) at the least, as long
    // as the camera does not jump; 0 when it is in reach, or there is no view. jumps() changes
    // whenever the camera jumped or the view changed: a wait reckoned before that is void.
    uint32_t framesOutOfReach(const glm::vec3& centre, float radius) const;
    uint32_t jumps() const { return jumps_; }

private:
    void switchedOn(Component& c) override;
    void switchedOff(Component& c) override;
    void listsGone() override;
    void attach(World& world);
    void release();
    void look(uint32_t i);
    // Culled or not from its bounds, and when to look at it again.
    bool seen(uint32_t i, const glm::vec4& sphere);

    static constexpr uint32_t kNone = UINT32_MAX;
    struct Entry {
        Component* comp = nullptr;  // null: a free record
        Transform* tr = nullptr;
        glm::vec4 sphere{0.0f, 0.0f, 0.0f, -1.0f};  // world centre and radius (< 0: nothing to see)
        uint32_t takenAt = 0;         // the pass its renderers' reach was taken in
        uint32_t next = kNone;        // the next record on the same transform
        bool emitter = false;
        bool fresh = true;   // its renderers' reach is still to take
        bool culled = true;  // what it was last found (new: looked at first thing)
    };
    std::vector<Entry> entries_;
    std::vector<uint32_t> again_;  // per record: the pass to look at it again (kNone: free)
    // The least of again_ over each block of kBlock records: far stretches are skipped a block
    // at a time.
    static constexpr uint32_t kBlock = 32;
    std::vector<uint32_t> blockMin_;
    void due(uint32_t i, uint32_t at) {
        again_[i] = at;
        if (at < blockMin_[i / kBlock]) blockMin_[i / kBlock] = at;
    }
    std::vector<uint32_t> free_;
    TransformWatch moves_;
    World* world_ = nullptr;

    ViewVolume volume_{};
    bool hasView_ = false;
    bool cleared_ = false;  // no view: every record has been told it is not culled
    uint32_t frame_ = 0;
    uint32_t jumps_ = 0;
    size_t lookedAt_ = 0;
    glm::vec3 eye_{INFINITY};
    float far_ = 1000.0f;
};

}  // namespace sr
