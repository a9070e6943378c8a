/*
 * Gathers the registration calls of the physics, UI, animation, audio, render and game modules,
 * and owns the systems that one World runs. The constructor sets up physics from the content's
 * layer file, then adds physics and presentation to the world while keeping their ownership. The
 * sound device has a life of its own: it is opened and closed on request, and the audio system
 * only borrows a pointer to it.
 */
#include "apps/stackrunner/modules.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/render/presentation.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "game/game_types.h"
#include "platform/sdl/sdl_mixer.h"

namespace sr::app {

void registerAllTypes(TypeRegistry& registry) {
    registerPhysicsTypes(registry);
    registerUiTypes(registry);
    registerAnimTypes(registry);
    registerAudioTypes(registry);
    registerRenderTypes(registry);
    registerGameTypes(registry);
}

void registerAllAssets(Content& content) {
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    registerGameAssets(content);
}

// Members are destroyed in reverse order, so the device would go before the audio system that
// borrows it.
struct EngineSystems::Parts {
    PhysicsWorld physics;
    PresentationSystems presentation;
    std::unique_ptr<platform::SdlMixer> device;
};

EngineSystems::EngineSystems(World& world, Content& content) : world_(world), parts_(std::make_unique<Parts>()) {
    std::vector<LoadError> errors;
    // Bad settings are logged and the systems are still added.
    if (!parts_->physics.configure(content.layerFile(), &errors, content.displayPath(content.root() / "layers.json")))
        for (auto& e : errors) Log::error(e.format());
    world_.addSystem(&parts_->physics);
    parts_->presentation.addTo(world_);
}

// The world goes first (its components unregister from the systems), then the systems; they do
// not touch the world again.
EngineSystems::~EngineSystems() {
    // Detached first, so the audio system never holds a pointer to a destroyed device.
    parts_->presentation.audio.setMixer(nullptr);
    parts_->device.reset();
}

void EngineSystems::pauseAudio(bool paused) { parts_->presentation.audio.setPaused(paused); }

void EngineSystems::muteAudio(bool muted) { parts_->presentation.audio.setMuted(muted); }

void EngineSystems::useAudioDevice(bool device) {
    if (!device) {
        parts_->presentation.audio.setMixer(nullptr);
        parts_->device.reset();
        return;
    }
    // A repeated request keeps the open device.
    if (parts_->device) return;
    std::string error;
    parts_->device = platform::SdlMixer::create(error);
    if (!parts_->device) {
        // The game runs on, silent.
        Log::warn("sound is off: " + error);
        return;
    }
    Log::info("sound: " + parts_->device->deviceDescription());
    parts_->presentation.audio.setMixer(parts_->device.get());
}

}  // namespace sr::app
