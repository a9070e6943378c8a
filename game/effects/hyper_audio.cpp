/*
 * Loads sound events from authored data and plays them through one shared player. An event
 * forwards its clip, channel and volume to the registered player, which picks the music or effect
 * source. The first player to awake registers itself and creates both sources; later ones destroy
 * themselves.
 */
#include "game/effects/hyper_audio.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/data/asset_reader.h"
#include "engine/data/content.h"
#include "engine/data/type_builder.h"

namespace sr {

// Same order as the enum: music is 0, sfx is 1.
template <>
struct EnumNames<HyperAudioEvent::ClipType> {
    static constexpr const char* names[] = {"music", "sfx"};
};

Handle<HyperAudioManager> HyperAudioManager::instance;

void HyperAudioEvent::PlayClip() const {
    if (HyperAudioManager* m = HyperAudioManager::Instance()) m->PlayClip(clip, clipType, volume);
}

void HyperAudioEvent::registerAssetKind(Content& content) {
    content.registerAssetKind(
        kAssetKind, "audio_events",
        [](const nlohmann::json& def, const std::string& name, LoadContext& ctx) -> std::shared_ptr<const void> {
            auto e = std::make_shared<HyperAudioEvent>();
            e->assetName = name;
            AssetReader in(def, ctx, "sound event", {"clipType", "volume", "clip"});
            in.get("clipType", e->clipType);
            // The range is checked only when a volume was read; otherwise the default of 1 stands.
            if (in.get("volume", e->volume) && (e->volume < 0.0f || e->volume > 1.0f)) {
                PathScope s(ctx, "volume");
                ctx.error("expected a volume in [0, 1]");
            }
            in.get("clip", e->clip);
            if (!in.ok()) return nullptr;
            return std::shared_ptr<const HyperAudioEvent>(e);
        });
}

void HyperAudioManager::reflect(TypeRegistry& r) { TypeBuilder<HyperAudioManager>(r, "HyperAudioManager").order(-200); }

void HyperAudioManager::awake() {
    if (instance && instance.get() != this) {
        // The first player stays, with whatever it is playing.
        world().destroy(&gameObject());
        // Leaving here keeps a duplicate from taking over instance or adding sources.
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(&gameObject());
    musicSource = gameObject().addComponent<AudioSource>();
    sfxSource = gameObject().addComponent<AudioSource>();
}

void HyperAudioManager::onDestroy() {
    // A duplicate being destroyed must not unregister the first player.
    if (instance.get() == this) instance = nullptr;
}

void HyperAudioManager::PlayClip(const std::shared_ptr<const AudioClip>& targetClip, HyperAudioEvent::ClipType clipType,
                                 float volume) {
    switch (clipType) {
        case HyperAudioEvent::ClipType::sfx:
            if (!sfxSource) return;
            sfxSource->playOneShot(targetClip);
            // Volume is set on the shared source, not on the clip, so each effect's volume
            // replaces the one before it.
            sfxSource->setVolume(volume);
            return;
        case HyperAudioEvent::ClipType::music:
            if (!musicSource) return;
            // Music has a single clip slot: new music replaces the old, while effects go through
            // playOneShot.
            musicSource->clip = targetClip;
            musicSource->play();
            musicSource->setVolume(volume);
            return;
    }
    // Reached only by a value outside the enum; a known channel without its source returns
    // silently above.
    Log::error(">>> ERROR : clip type has NO audioSource");
}

}  // namespace sr
