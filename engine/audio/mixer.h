#pragma once
// The mixer interface: what an audio device backend does (the SDL_mixer one lives in
// platform/sdl). Voices are clips sounding at a volume; ids are never reused by one mixer.
// SilentMixer plays nothing but keeps time: voices end when their clip would, and everything
// started is recorded, for tests and headless runs.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace sr {

using VoiceId = uint64_t;  // 0: no voice

class Mixer {
public:
    virtual ~Mixer() = default;
    // Returns 0 when the clip cannot be played (no free channel, no device).
    virtual VoiceId startVoice(const AudioClipPtr& clip, float volume, bool loop) = 0;
    virtual void setVoiceVolume(VoiceId voice, float volume) = 0;
    virtual void stopVoice(VoiceId voice) = 0;
    virtual bool isVoicePlaying(VoiceId voice) const = 0;
    virtual void setMasterMuted(bool muted) = 0;
    virtual void setPaused(bool paused) = 0;
    // Called once a frame with the real time passed; a device mixer keeps its own time.
    virtual void update(double /*seconds*/) {}
};

class SilentMixer final : public Mixer {
public:
    struct Voice {
        VoiceId id = 0;
        AudioClipPtr clip;
        std::string clipName;
        float volume = 1.0f;
        bool loop = false;
        double startedAt = 0.0;  // mixer time
        double position = 0.0;   // seconds into the clip
        bool playing = true;
    };

    // Room for a run's worth of voices up front, so playing a sound does not allocate.
    SilentMixer() { voices_.reserve(256); }
    VoiceId startVoice(const AudioClipPtr& clip, float volume, bool loop) override;
    void setVoiceVolume(VoiceId voice, float volume) override;
    void stopVoice(VoiceId voice) override;
    bool isVoicePlaying(VoiceId voice) const override;
    void setMasterMuted(bool muted) override { muted_ = muted; }
    void setPaused(bool paused) override { paused_ = paused; }
    void update(double seconds) override;

    bool muted() const { return muted_; }
    bool paused() const { return paused_; }
    double time() const { return time_; }
    // Every voice ever started, in order (ended ones too).
    const std::vector<Voice>& voices() const { return voices_; }
    const Voice* voice(VoiceId id) const;
    std::vector<const Voice*> playing() const;
    void clearHistory();

private:
    std::vector<Voice> voices_;
    VoiceId next_ = 1;
    double time_ = 0.0;
    bool muted_ = false, paused_ = false;
};

}  // namespace sr
