#pragma once
// Everything the program plugs into a world: the registered types of every module, the asset
// kinds, and the engine systems that run inside the frame.

#include <memory>
#include <vector>

namespace sr {
class TypeRegistry;
class Content;
class World;
class System;
}  // namespace sr

namespace sr::app {

void registerAllTypes(TypeRegistry& registry);
void registerAllAssets(Content& content);

// The engine systems of one world, created after the content index is read.
class EngineSystems {
public:
    EngineSystems(World& world, Content& content);
    ~EngineSystems();

    void pauseAudio(bool paused);
    void muteAudio(bool muted);
    // Switches sound to the SDL_mixer device; stays silent when no device opens.
    void useAudioDevice(bool device);

private:
    struct Parts;
    World& world_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace sr::app
