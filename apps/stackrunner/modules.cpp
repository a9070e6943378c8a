#include "apps/stackrunner/modules.h"

#include "engine/core/world.h"
#include "engine/data/content.h"
#include "game/game_types.h"

namespace sr::app {

void registerAllTypes(TypeRegistry& registry) { registerGameTypes(registry); }

void registerAllAssets(Content&) {}

EngineSystems::EngineSystems(World& world, Content&) : world_(world) {
    for (auto& s : systems_) world_.addSystem(s.get());
}

EngineSystems::~EngineSystems() {
    for (auto& s : systems_) world_.removeSystem(s.get());
}

}  // namespace sr::app
