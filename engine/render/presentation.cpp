/*
 * Adds the five presentation systems to a world, view culling first, and removes them again.
 */
#include "engine/render/presentation.h"

#include "engine/core/world.h"


namespace sr {

void PresentationSystems::addTo(World& world) {
    world.addSystem(&view);
    world.addSystem(&animation);
    world.addSystem(&effects);
    world.addSystem(&audio);
    world.addSystem(&debugDraw);
}

void PresentationSystems::removeFrom(World& world) {
    world.removeSystem(&view);
    // Drops the culling's watches and clears its culled flags, so nothing stays waiting.
    view.detach();
    world.removeSystem(&animation);
    world.removeSystem(&effects);
    world.removeSystem(&audio);
    world.removeSystem(&debugDraw);
}

}  // namespace sr
