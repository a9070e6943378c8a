#pragma once
// Every sound of the game is a HyperAudioEvent asset (a clip, the channel it plays on and a
// volume). Assets hand their requests to the one audio player, HyperAudioManager, which survives
// scene loads and owns a music source and a sound-effect source.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class AudioClip;
class AudioSource;
class Content;
class TypeRegistry;

class HyperAudioEvent {
public:
    static constexpr const char* kAssetKind = "audio_event";
    enum class ClipType { music = 0, sfx = 1 };

    std::string assetName;
    ClipType clipType = ClipType::sfx;
    float volume = 1.0f;
    std::shared_ptr<const AudioClip> clip;

    // Plays through the audio player; without one, nothing happens.
    void PlayClip() const;

    static void registerAssetKind(Content& content);
};

class HyperAudioManager : public Component {
public:
    static Handle<HyperAudioManager> instance;
    static HyperAudioManager* Instance() { return instance.get(); }

    Handle<AudioSource> musicSource;
    Handle<AudioSource> sfxSource;

    void awake() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return 0; }

    void PlayClip(const std::shared_ptr<const AudioClip>& targetClip, HyperAudioEvent::ClipType clipType, float volume);

    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
