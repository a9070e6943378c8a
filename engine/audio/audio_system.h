#pragma once
// The world's sound: which mixer AudioSources play through, its time, pause and mute. By default
// a SilentMixer; the app switches to a device mixer when one opens (setMixer). Voices started on
// a previous mixer are forgotten by their sources when the mixer changes.

#include <memory>

#include "engine/audio/mixer.h"
#include "engine/core/system.h"

namespace sr {

class Content;

class AudioSystem final : public System {
public:
    AudioSystem();
    ~AudioSystem() override;

    Mixer& mixer() { return *mixer_; }
    // Not owned; null goes back to the built-in silent mixer.
    void setMixer(Mixer* mixer);
    SilentMixer& silentMixer() { return silent_; }
    uint64_t epoch() const { return epoch_; }

    void setPaused(bool paused);
    void setMuted(bool muted);
    bool paused() const { return paused_; }
    bool muted() const { return muted_; }

    // Advances the mixer by the frame's unscaled time (sound does not slow with the time scale).
    void animate(World& world, float dt) override;

private:
    SilentMixer silent_;
    Mixer* mixer_;
    uint64_t epoch_ = 1;
    bool paused_ = false, muted_ = false;
};


}  // namespace sr
