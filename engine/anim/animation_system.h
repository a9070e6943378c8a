#pragma once
// Advances the playing clip players and every active state machine once a frame, after update,
// routines and delayed calls (System::animate), by the frame's scaled time. Add one to the world.
//
// Clip players culled by their renderers and out of view leave the frame's walk: the system
// keeps its own list of the players to step, in creation order, so a long level's far gems
// cost nothing a frame. A sleeper's time is kept as the system's time when it left; when it is
// seen again, or when an event of its clip (or the end of a Once clip) comes due, it joins the
// walk and its next step makes up the time in one go, firing what fell due.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/system.h"

namespace sr {

class Animation;

class AnimationSystem final : public System {
public:
    ~AnimationSystem() override;
    void animate(World& world, float dt) override;
    // Seconds of animation so far: the sum of the frames' scaled times.
    double time() const { return time_; }
    // The clip players in the frame's walk (playing and not left out for being out of view).
    size_t awakeCount() const { return awake_.size(); }

private:
    friend class Animation;
    void join(Animation& a);  // into the walk, in creation order
    void leave(Animation& a);  // out of whichever list holds it
    void sleep(Animation& a);  // out of the walk, into the sleepers' lists
    void addSleeper(std::vector<Animation*>& list, Animation& a);
    void dropSleeper(std::vector<Animation*>& list, Animation& a);
    void reserveFor(Animation& a);
    static bool bySeq(const Animation* a, uint64_t seq);

    std::vector<Animation*> awake_;  // by creation order
    std::vector<Animation*> idle_;   // asleep with nothing due: wait to be seen
    std::vector<Animation*> timed_;  // asleep with an event or an end due
    size_t members_ = 0;             // in any list: the lists' room, so moves never allocate
    ptrdiff_t walk_ = 0;             // stepping: the place in awake_ of the one being stepped
    bool walking_ = false;
    double time_ = 0.0;
    bool adopted_ = false;
};

}  // namespace sr
