#include "engine/anim/animation_system.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/world.h"

namespace sr {

void AnimationSystem::animate(World& world, float dt) {
    // An event may destroy or switch off what comes later in the list: a component switched off
    // leaves a hole the walk skips, and nothing is freed before the end of the frame.
    for (Animation* a : world.enabledComponentsOfType<Animation>())
        if (!a->destroyRequested() && !(a->culled && a->cullingType == AnimationCulling::BasedOnRenderers))
            a->advance(dt);
    for (Animator* a : world.enabledComponentsOfType<Animator>())
        if (!a->destroyRequested()) a->advance(dt);
}

}  // namespace sr
