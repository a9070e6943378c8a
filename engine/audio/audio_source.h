#pragma once
// AudioSource: plays clips through the world's AudioSystem mixer.
//   play()            plays `clip` from the start, replacing what play() started before;
//   playOneShot(c, s) starts c alongside whatever the source is still playing;
//   setVolume(v)      sets the volume of everything the source is still playing, one-shots too
//                     (each at v times its own scale);
//   mute              silences the source without stopping it.
// Disabling the source stops all of it.

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/component.h"

namespace sr {

class TypeRegistry;
class AudioSystem;

class AudioSource : public Component {
public:
    AudioClipPtr clip;
    bool loop = false;
    bool playOnAwake = false;

    void play();
    void stop();
    void playOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    float volume() const { return volume_; }
    void setVolume(float v);
    bool mute() const { return mute_; }
    void setMute(bool m);
    // Whether anything this source started is still sounding.
    bool isPlaying() const;

    void awake() override;
    void onDisable() override { stop(); }
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);

    void Play() { play(); }
    void Stop() { stop(); }

private:
    struct Voice {
        VoiceId id = 0;
        float scale = 1.0f;
        uint64_t epoch = 0;
    };
    Mixer* mixer() const;
    float voiceVolume(const Voice& v) const;
    void prune();
    bool live(const Voice& v) const;

    float volume_ = 1.0f;
    bool mute_ = false;
    Voice main_;
    std::vector<Voice> oneShots_;
};

}  // namespace sr
