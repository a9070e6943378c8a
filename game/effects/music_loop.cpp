/*
 * Starts the music asset and polls the music source each update, asking for the asset again once
 * the source has stopped.
 */
#include "game/effects/music_loop.h"

#include "engine/audio/audio_source.h"
#include "engine/data/type_builder.h"
#include "game/effects/hyper_audio.h"

namespace sr {

void MusicLoop::reflect(TypeRegistry& r) { TypeBuilder<MusicLoop>(r, "MusicLoop").field("Music", &MusicLoop::Music); }

bool MusicLoop::mine() const {
    HyperAudioManager* m = HyperAudioManager::Instance();
    // The registered player must sit on this very object, and the object must not be awaiting
    // destruction.
    return m && &m->gameObject() == &gameObject() && !gameObject().destroyRequested();
}

void MusicLoop::start() {
    if (Music && mine()) Music->PlayClip();
}

void MusicLoop::update() {
    if (!Music || !mine()) return;
    HyperAudioManager* m = HyperAudioManager::Instance();
    if (m->musicSource && !m->musicSource->isPlaying()) Music->PlayClip();
}

}  // namespace sr
