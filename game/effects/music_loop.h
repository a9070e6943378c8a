#pragma once
// Background music on the audio player's object: the music asset is played through the music
// source and asked for again each time it has run out, so it carries on across scene loads
// without a break or a restart. The audio player itself plays every clip once.

#include <memory>

#include "engine/core/component.h"

namespace sr {

class HyperAudioEvent;
class TypeRegistry;

class MusicLoop : public Component {
public:
    std::shared_ptr<const HyperAudioEvent> Music;

    void start() override;
    void update() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    static void reflect(TypeRegistry& registry);

private:
    // Only the live audio player's own music: a copy in a later scene goes without a sound.
    bool mine() const;
};

}  // namespace sr
