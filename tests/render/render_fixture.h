/*
 * Builds a world for render tests: the UI, animation, audio and render types go into the registry
 * first, then the world is made from it and the presentation systems are added.
 */
#pragma once
#include <memory>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/core/world.h"
#include "engine/render/presentation.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

namespace sr::test {

struct RenderWorld {
    TypeRegistry registry;
    std::unique_ptr<World> world;
    PresentationSystems systems;
    RenderWorld() {
        registerUiTypes(registry);
        registerAnimTypes(registry);
        registerAudioTypes(registry);
        registerRenderTypes(registry);
        world = std::make_unique<World>(registry);
        systems.addTo(*world);
    }
};

}  // namespace sr::test
