/*
 * Keeps a record of voices and moves them through their clips by the time given to update(),
 * without producing sound. Ended voices stay in the list as history until clearHistory() drops
 * them, so lookups by id still find them.
 */
#include "engine/audio/mixer.h"

#include <algorithm>

namespace sr {

VoiceId SilentMixer::startVoice(const AudioClipPtr& clip, float volume, bool loop) {
    if (!clip) return 0;
    Voice v;
    v.id = next_++;
    v.clip = clip;
    v.clipName = clip->assetName;
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    v.loop = loop;
    v.startedAt = time_;
    // A clip without frames still gets an id and a record, but counts as ended from the start.
    v.playing = clip->frames() > 0;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

static SilentMixer::Voice* findVoice(std::vector<SilentMixer::Voice>& voices, VoiceId id) {
    for (auto& v : voices)
        if (v.id == id) return &v;
    return nullptr;
}

const SilentMixer::Voice* SilentMixer::voice(VoiceId id) const {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void SilentMixer::setVoiceVolume(VoiceId id, float volume) {
    if (auto* v = findVoice(voices_, id); v && v->playing) v->volume = std::clamp(volume, 0.0f, 1.0f);
}

void SilentMixer::stopVoice(VoiceId id) {
    if (auto* v = findVoice(voices_, id)) v->playing = false;
}

bool SilentMixer::isVoicePlaying(VoiceId id) const {
    const Voice* v = voice(id);
    return v && v->playing;
}

void SilentMixer::update(double seconds) {
    if (paused_ || seconds <= 0) return;
    time_ += seconds;
    for (auto& v : voices_) {
        if (!v.playing) continue;
        v.position += seconds;
        const double len = v.clip->duration();
        // In a looping 0.25 s clip, 0.2 plus a step of 0.1 gives 0.3, which wraps to 0.05. A
        // zero-length loop takes the other branch and ends, as subtracting 0 would never finish.
        if (v.loop && len > 0) {
            while (v.position >= len) v.position -= len;
        } else if (v.position >= len) {
            v.playing = false;
        }
    }
}

std::vector<const SilentMixer::Voice*> SilentMixer::playing() const {
    std::vector<const Voice*> out;
    for (auto& v : voices_)
        if (v.playing) out.push_back(&v);
    return out;
}

void SilentMixer::clearHistory() {
    std::erase_if(voices_, [](const Voice& v) { return !v.playing; });
}

}  // namespace sr
