#include "engine/anim/animation_system.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/world.h"

namespace sr {

void AnimationSystem::animate(World& world, float dt) {
    // An event may destroy or deactivate what comes later in the list: the flags are read as
    // each one comes up, and nothing is freed before the end of the frame.
    for (Animation* a : world.componentsOfType<Animation>())
        if (!a->destroyRequested() && a->isActiveAndEnabled()) a->advance(dt);
    for (Animator* a : world.componentsOfType<Animator>())
        if (!a->destroyRequested() && a->isActiveAndEnabled()) a->advance(dt);
}

}  // namespace sr
