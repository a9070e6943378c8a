#include "engine/anim/animation_system.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/world.h"

namespace sr {

namespace {

// A sleeper wakes a little early rather than late: woken before its event is due, it steps and
// goes back to sleep.
constexpr double kEarly = 1e-4;

}  // namespace

AnimationSystem::~AnimationSystem() {
    for (auto* list : {&awake_, &idle_, &timed_})
        for (Animation* a : *list) {
            a->system_ = nullptr;
            a->where_ = Animation::Where::None;
        }
}

void AnimationSystem::animate(World& world, float dt) {
    time_ += double(dt);
    if (!adopted_) {
        // Players switched on before this system was in the world.
        adopted_ = true;
        for (Animation* a : world.enabledComponentsOfType<Animation>())
            if (a && !a->system_) a->refresh();
    }
    // Sleepers with an event or an end due this frame join the walk, in their place.
    for (size_t i = 0; i < timed_.size();) {
        Animation* a = timed_[i];
        if (a->pendingTime() >= a->due_ - kEarly) join(*a);
        else ++i;
    }
    // An event may stop, start, destroy or switch off players: the walk's place follows the
    // list as it changes, and nothing is freed before the end of the frame.
    walking_ = true;
    for (walk_ = 0; walk_ < ptrdiff_t(awake_.size()); ++walk_) {
        Animation* a = awake_[size_t(walk_)];
        if (a->destroyRequested()) continue;
        const double step = a->lagging_ ? time_ - a->since_ : double(dt);
        a->lagging_ = false;
        const bool cull = a->mayCull();
        a->advance(step, !cull);
        if (cull && walk_ >= 0 && walk_ < ptrdiff_t(awake_.size()) && awake_[size_t(walk_)] == a && a->playing_ && !a->playback_.fresh) sleep(*a);
    }
    walking_ = false;
    for (Animator* a : world.enabledComponentsOfType<Animator>())
        if (!a->destroyRequested()) a->advance(dt);
}

bool AnimationSystem::bySeq(const Animation* a, uint64_t seq) { return a->creationSeq() < seq; }

void AnimationSystem::reserveFor(Animation&) {
    ++members_;
    for (auto* list : {&awake_, &idle_, &timed_})
        if (list->capacity() < members_) list->reserve(std::max<size_t>(members_, 2 * list->capacity()));
}

void AnimationSystem::join(Animation& a) {
    if (a.where_ == Animation::Where::Awake) return;
    if (a.where_ == Animation::Where::None) {
        a.system_ = this;
        reserveFor(a);
    } else {
        dropSleeper(a.where_ == Animation::Where::Idle ? idle_ : timed_, a);
        a.lagging_ = true;
    }
    const auto at = std::lower_bound(awake_.begin(), awake_.end(), a.creationSeq(), bySeq);
    const ptrdiff_t pos = at - awake_.begin();
    awake_.insert(at, &a);
    a.where_ = Animation::Where::Awake;
    if (walking_ && pos <= walk_) ++walk_;  // before the one being stepped: its turn has passed
}

void AnimationSystem::leave(Animation& a) {
    switch (a.where_) {
        case Animation::Where::None: return;
        case Animation::Where::Awake: {
            const auto at = std::lower_bound(awake_.begin(), awake_.end(), a.creationSeq(), bySeq);
            const ptrdiff_t pos = at - awake_.begin();
            awake_.erase(at);
            if (walking_ && pos <= walk_) --walk_;
            break;
        }
        case Animation::Where::Idle: dropSleeper(idle_, a); break;
        case Animation::Where::Timed: dropSleeper(timed_, a); break;
    }
    a.where_ = Animation::Where::None;
    a.system_ = nullptr;
    a.lagging_ = false;
    --members_;
}

void AnimationSystem::sleep(Animation& a) {
    awake_.erase(awake_.begin() + walk_);
    --walk_;
    a.since_ = time_;
    a.due_ = a.playback_.nextDue();
    addSleeper(std::isinf(a.due_) ? idle_ : timed_, a);
}

void AnimationSystem::addSleeper(std::vector<Animation*>& list, Animation& a) {
    a.slot_ = list.size();
    list.push_back(&a);
    a.where_ = &list == &idle_ ? Animation::Where::Idle : Animation::Where::Timed;
}

void AnimationSystem::dropSleeper(std::vector<Animation*>& list, Animation& a) {
    list[a.slot_] = list.back();
    list[a.slot_]->slot_ = a.slot_;
    list.pop_back();
}

}  // namespace sr
