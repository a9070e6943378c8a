#pragma once
#include <memory>

#include "engine/core/world.h"
#include "engine/render/presentation.h"

namespace sr::test {

struct RenderWorld {
    TypeRegistry registry;
    std::unique_ptr<World> world;
    PresentationSystems systems;
    RenderWorld() {
        registerPresentationTypes(registry);
        world = std::make_unique<World>(registry);
        systems.addTo(*world);
    }
};

}  // namespace sr::test
