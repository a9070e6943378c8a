#include "engine/anim/animation_system.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/world.h"

namespace sr {

void AnimationSystem::animate(World& world, float dt) {
    // Handles: an event may destroy or deactivate what comes later in the list.
    std::vector<Handle<Animation>> players;
    for (Animation* a : world.findObjectsOfType<Animation>()) players.emplace_back(a);
    std::vector<Handle<Animator>> machines;
    for (Animator* a : world.findObjectsOfType<Animator>()) machines.emplace_back(a);
    for (auto& h : players)
        if (Animation* a = h.get(); a && a->isActiveAndEnabled()) a->advance(dt);
    for (auto& h : machines)
        if (Animator* a = h.get(); a && a->isActiveAndEnabled()) a->advance(dt);
}

}  // namespace sr
