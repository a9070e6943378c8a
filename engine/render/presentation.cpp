#include "engine/render/presentation.h"

#include "engine/core/world.h"


namespace sr {

void PresentationSystems::addTo(World& world) {
    world.addSystem(&animation);
    world.addSystem(&effects);
    world.addSystem(&audio);
}

void PresentationSystems::removeFrom(World& world) {
    world.removeSystem(&animation);
    world.removeSystem(&effects);
    world.removeSystem(&audio);
}

}  // namespace sr
