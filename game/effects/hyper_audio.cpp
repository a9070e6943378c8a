#include "game/effects/hyper_audio.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/data/type_builder.h"

namespace sr {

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
            if (!def.is_object()) {
                ctx.error("expected an audio event object");
                return nullptr;
            }
            bool ok = true;
            for (auto& [key, value] : def.items()) {
                PathScope scope(ctx, key);
                std::string err;
                bool good = true;
                if (key == "clipType")
                    good = FieldCodec<ClipType>::read(value, e->clipType, ctx, err);
                else if (key == "volume") {
                    good = FieldCodec<float>::read(value, e->volume, ctx, err);
                    if (good && (e->volume < 0.0f || e->volume > 1.0f)) good = false, err = "volume must be in [0, 1]";
                } else if (key == "clip")
                    good = FieldCodec<std::shared_ptr<const AudioClip>>::read(value, e->clip, ctx, err);
                else if (key != "comment")
                    good = false, err = "unknown field '" + key + "' of an audio event (clipType, volume, clip)";
                if (!good) {
                    if (!err.empty()) ctx.error(err);
                    ok = false;
                }
            }
            return ok ? std::static_pointer_cast<const void>(std::shared_ptr<const HyperAudioEvent>(e)) : nullptr;
        });
}

void HyperAudioManager::reflect(TypeRegistry& r) { TypeBuilder<HyperAudioManager>(r, "HyperAudioManager").order(-200); }

void HyperAudioManager::awake() {
    if (instance && instance.get() != this) {
        // The first player stays, with whatever it is playing.
        world().destroy(&gameObject());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(&gameObject());
    musicSource = gameObject().addComponent<AudioSource>();
    sfxSource = gameObject().addComponent<AudioSource>();
}

void HyperAudioManager::onDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void HyperAudioManager::PlayClip(const std::shared_ptr<const AudioClip>& targetClip, HyperAudioEvent::ClipType clipType,
                                 float volume) {
    switch (clipType) {
        case HyperAudioEvent::ClipType::sfx:
            if (!sfxSource) return;
            sfxSource->playOneShot(targetClip);
            sfxSource->setVolume(volume);
            return;
        case HyperAudioEvent::ClipType::music:
            if (!musicSource) return;
            musicSource->clip = targetClip;
            musicSource->play();
            musicSource->setVolume(volume);
            return;
    }
    Log::error(">>> ERROR : clip type has NO audioSource");
}

}  // namespace sr
