#pragma once
// The sound device through SDL_mixer: each voice plays on a mixer channel; clips are converted to
// the device format once and kept while the clip lives. When no device opens, create() says why
// and the game runs on silently with the engine's silent mixer.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"

struct Mix_Chunk;

namespace sr::platform {

class SdlMixer final : public Mixer {
public:
    static std::unique_ptr<SdlMixer> create(std::string& error, int channels = 32);
    // Loads SDL_mixer now (any thread), so that create() does not wait for it; false when it
    // cannot be loaded (create() then says why).
    static bool preload();
    ~SdlMixer() override;

    VoiceId startVoice(const AudioClipPtr& clip, float volume, bool loop) override;
    void setVoiceVolume(VoiceId voice, float volume) override;
    void stopVoice(VoiceId voice) override;
    bool isVoicePlaying(VoiceId voice) const override;
    void setMasterMuted(bool muted) override;
    void setPaused(bool paused) override;
    void update(double seconds) override;

    std::string deviceDescription() const { return description_; }

private:
    SdlMixer() = default;
    Mix_Chunk* chunkFor(const AudioClipPtr& clip);
    int channelOf(VoiceId voice) const;

    struct Cached {
        std::weak_ptr<const AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
        std::vector<uint8_t> pcm;  // the chunk's samples; SDL_mixer does not own them
    };
    std::map<const AudioClip*, Cached> chunks_;
    std::vector<VoiceId> channelVoice_;  // which voice each channel plays now (0: none)
    VoiceId next_ = 1;
    int deviceRate_ = 44100;
    uint16_t deviceFormat_ = 0;
    int deviceChannels_ = 2;
    std::string description_;
};

}  // namespace sr::platform
