/*
 * Lets a component start and control sounds, and holds the system that chooses the mixer they go
 * to. A source remembers an id, a scale and the mixer epoch for its main voice and for each
 * one-shot. An id whose epoch is out of date counts as dead, so it cannot reach an unrelated voice
 * on a newer mixer. Volume and mute are kept in the source and pushed to its live voices; the
 * system keeps pause and master mute and hands them to each new mixer.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/type_builder.h"

namespace sr {

Mixer* AudioSource::mixer() const {
    auto* sys = world().system<AudioSystem>();
    return sys ? &sys->mixer() : nullptr;
}

// The epoch is compared before the mixer is asked, because another mixer may use the same id for a
// different sound.
bool AudioSource::live(const Voice& v) const {
    auto* sys = world().system<AudioSystem>();
    return v.id && sys && v.epoch == sys->epoch() && sys->mixer().isVoicePlaying(v.id);
}

// Volume 0.5 at scale 1.5 gives 0.75; volume 0.8 at scale 2 gives 1.6, cut to 1.
float AudioSource::voiceVolume(const Voice& v) const { return mute_ ? 0.0f : std::clamp(volume_ * v.scale, 0.0f, 1.0f); }

void AudioSource::prune() {
    std::erase_if(oneShots_, [this](const Voice& v) { return !live(v); });
}

void AudioSource::play() {
    Mixer* m = mixer();
    if (!m || !clip) return;
    if (live(main_)) m->stopVoice(main_.id);
    main_ = {0, 1.0f, world().system<AudioSystem>()->epoch()};
    main_.id = m->startVoice(clip, voiceVolume(main_), loop);
}

void AudioSource::stop() {
    Mixer* m = mixer();
    if (!m) return;
    if (live(main_)) m->stopVoice(main_.id);
    for (auto& v : oneShots_)
        if (live(v)) m->stopVoice(v.id);
    main_ = {};
    oneShots_.clear();
}

void AudioSource::playOneShot(const AudioClipPtr& c, float volumeScale) {
    Mixer* m = mixer();
    if (!m || !c) return;
    prune();
    Voice v{0, std::max(0.0f, volumeScale), world().system<AudioSystem>()->epoch()};
    v.id = m->startVoice(c, voiceVolume(v), false);
    // Id 0 means nothing was started, so there is no voice to follow.
    if (v.id) oneShots_.push_back(v);
}

void AudioSource::setVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    Mixer* m = mixer();
    if (!m) return;
    prune();
    if (live(main_)) m->setVoiceVolume(main_.id, voiceVolume(main_));
    for (auto& s : oneShots_) m->setVoiceVolume(s.id, voiceVolume(s));
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    // Sends the unchanged volume again so that voiceVolume() applies the new mute state to live
    // voices.
    setVolume(volume_);
}

bool AudioSource::isPlaying() const {
    if (live(main_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(), [this](const Voice& v) { return live(v); });
}

void AudioSource::awake() {
    // reflect() binds this field directly, so a loaded value has not been through setVolume().
    volume_ = std::clamp(volume_, 0.0f, 1.0f);
    // Room for the one-shots that overlap in a busy moment: playing them allocates nothing.
    oneShots_.reserve(8);
    if (playOnAwake && clip) play();
}

void AudioSource::reflect(TypeRegistry& r) {
    TypeBuilder<AudioSource>(r, "AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume_)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute_)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop)
        .op("SetVolume", &AudioSource::setVolume)
        .op("SetMute", &AudioSource::setMute);
}

AudioSystem::AudioSystem() : mixer_(&silent_) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::setMixer(Mixer* m) {
    Mixer* next = m ? m : &silent_;
    if (next == mixer_) return;
    mixer_ = next;
    // Voices started before this point now fail live().
    ++epoch_;
    mixer_->setPaused(paused_);
    mixer_->setMasterMuted(muted_);
}

void AudioSystem::setPaused(bool p) {
    paused_ = p;
    mixer_->setPaused(p);
}

void AudioSystem::setMuted(bool m) {
    muted_ = m;
    mixer_->setMasterMuted(m);
}

void AudioSystem::animate(World& world, float) { mixer_->update(world.clock().unscaledDeltaTime); }



}  // namespace sr
