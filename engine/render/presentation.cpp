#include "engine/render/presentation.h"

#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

namespace sr {

void registerPresentationTypes(TypeRegistry& r) {
    registerUiTypes(r);
    registerAnimTypes(r);
    registerAudioTypes(r);
    registerRenderTypes(r);
}

void registerPresentationAssets(Content& content) {
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
}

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
