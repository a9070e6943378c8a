#pragma once
// Sound clips as PCM: 16-bit or float samples, mono or stereo, interleaved, at a sample rate.
// The game ships no binary sound files: clips (asset kind "sound", content/sounds/*.json) are
// synthesised from layers of tones, sweeps, noise and chords, each with an ADSR envelope:
//
//   {"duration": 0.25, "gain": 0.8,
//    "layers": [{"kind": "sweep", "wave": "square", "from": 440, "to": 1320, "gain": 0.5,
//                "envelope": {"attack": 0.005, "decay": 0.08, "sustain": 0.4, "release": 0.1}},
//               {"kind": "noise", "start": 0.0, "duration": 0.05, "gain": 0.2}]}
//
// A definition may instead name a WAV file next to it: {"wav": "jingle.wav"}.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sr {

class LoadContext;

enum class SampleFormat { S16, F32 };

class AudioClip {
public:
    static constexpr const char* kAssetKind = "sound";
    std::string assetName;

    int sampleRate = 44100;
    int channels = 1;
    SampleFormat format = SampleFormat::F32;
    std::vector<float> f32;    // when F32, interleaved, in [-1, 1]
    std::vector<int16_t> s16;  // when S16, interleaved

    size_t frames() const { return channels > 0 ? (format == SampleFormat::F32 ? f32.size() : s16.size()) / size_t(channels) : 0; }
    double duration() const { return sampleRate > 0 ? double(frames()) / double(sampleRate) : 0.0; }
    float sample(size_t frame, int channel) const;
    // The samples as 16-bit (what an audio device usually takes), converting if needed.
    std::vector<int16_t> toS16() const;
    float peak() const;
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

enum class Wave { Sine, Square, Triangle, Saw };

struct Envelope {
    float attack = 0.005f, decay = 0.0f, sustain = 1.0f, release = 0.02f;  // seconds, level, seconds
    // Level at time t of a note lasting `length` seconds (release ends at `length`).
    float level(float t, float length) const;
};

struct SoundLayer {
    enum class Kind { Tone, Sweep, Noise, Chord } kind = Kind::Tone;
    Wave wave = Wave::Sine;
    float frequency = 440.0f;  // tone; sweep start
    float to = 880.0f;         // sweep end
    std::vector<float> frequencies;  // chord
    float start = 0.0f;
    float duration = -1.0f;  // seconds; negative: to the end of the clip
    float gain = 1.0f;
    int seed = 1;  // noise
    Envelope envelope;
};

// The ranges of a sound's numbers (docs/content-format.md), and what one asset may allocate.
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 96000;
inline constexpr float kMaxSoundSeconds = 60.0f;
inline constexpr float kMaxGain = 16.0f;
inline constexpr float kMaxFrequency = 48000.0f;
inline constexpr size_t kMaxSoundLayers = 32;
inline constexpr size_t kMaxChordNotes = 16;

struct SoundRecipe {
    int sampleRate = 44100;
    float duration = 0.25f;
    float gain = 1.0f;
    int channels = 1;
    SampleFormat format = SampleFormat::F32;
    std::vector<SoundLayer> layers;
};

// Deterministic synthesis; the mix is clipped to [-1, 1]. A long sound's layers are made on up
// to `threads` threads (0: as many as the machine has, at most 8), the same samples either way.
std::shared_ptr<AudioClip> synthesize(const SoundRecipe& recipe, int threads = 0);
// Reads a PCM WAV file (8/16-bit integer or 32-bit float). False with a message otherwise.
bool loadWav(const std::string& path, AudioClip& out, std::string& error);

std::shared_ptr<const void> loadSoundAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx);

}  // namespace sr
