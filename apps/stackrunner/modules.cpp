#include "apps/stackrunner/modules.h"

#include "engine/core/world.h"
#include "engine/data/content.h"
#include "game/game_types.h"

namespace sr::app {

void registerAllTypes(TypeRegistry& registry) { registerGameTypes(registry); }

void registerAllAssets(Content& content) { registerGameAssets(content); }

EngineSystems::EngineSystems(World& world, Content&) : world_(world) {
    for (auto& s : systems_) world_.addSystem(s.get());
}

void EngineSystems::pauseAudio(bool) {}
void EngineSystems::muteAudio(bool) {}
void EngineSystems::useAudioDevice(bool) {}

// The world goes first (its components unregister from the systems), then the systems; they do
// not touch the world again.
EngineSystems::~EngineSystems() = default;

}  // namespace sr::app
