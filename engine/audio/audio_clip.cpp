/*
 * Turns a sound definition into an AudioClip holding 16-bit or float samples, either read from a
 * WAV file or synthesized from layers. The loader at the end checks the JSON first; a "wav" entry
 * goes through loadWav, and otherwise a recipe is filled and handed to synthesize. There each
 * layer is rendered apart as mono floats, shaped by its envelope, then mixed, scaled, clamped and
 * copied to the channels. A clip's format says which of its two sample vectors holds the data, so
 * the two must change together.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <numbers>
#include <system_error>
#include <thread>

#include "engine/data/asset_reader.h"
#include "engine/data/content.h"
#include "engine/data/content_files.h"

namespace sr {

// Spellings for a layer's "wave" key. A template has to be specialized before its first use, so
// this and the next two tables stand ahead of the loader that reads these enums.
template <>
struct EnumNames<Wave> {
    static constexpr const char* names[] = {"sine", "square", "triangle", "saw"};
};
template <>
struct EnumNames<SoundLayer::Kind> {
    static constexpr const char* names[] = {"tone", "sweep", "noise", "chord"};
};
template <>
struct EnumNames<SampleFormat> {
    static constexpr const char* names[] = {"s16", "f32"};
};

// Samples are interleaved: in stereo, frame 3 of channel 1 is index 3 * 2 + 1 = 7. An index past
// the end reads as silence. 16-bit values are divided by 32768, so -32768 gives exactly -1 and
// 32767 just under 1.
float AudioClip::sample(size_t frame, int channel) const {
    size_t i = frame * size_t(channels) + size_t(channel);
    if (format == SampleFormat::F32) return i < f32.size() ? f32[i] : 0.0f;
    return i < s16.size() ? float(s16[i]) / 32768.0f : 0.0f;
}

// A clip already in 16 bits is returned as a copy, whatever f32 holds. Floats are clamped before
// scaling, since a value beyond 1 would not fit in int16_t; 1.0 becomes 32767 and -1.0 becomes
// -32767.
std::vector<int16_t> AudioClip::toS16() const {
    if (format == SampleFormat::S16) return s16;
    std::vector<int16_t> out(f32.size());
    for (size_t i = 0; i < f32.size(); ++i) out[i] = int16_t(std::lround(std::clamp(f32[i], -1.0f, 1.0f) * 32767.0f));
    return out;
}

// The largest absolute sample over all channels, on the float scale of sample() for both formats;
// 0 for a clip without frames.
float AudioClip::peak() const {
    float p = 0.0f;
    for (size_t f = 0; f < frames(); ++f)
        for (int c = 0; c < channels; ++c) p = std::max(p, std::abs(sample(f, c)));
    return p;
}

// The gain at t seconds into a sound of the given length: up to 1 over attack, down to sustain
// over decay, then held. With attack 0.1, decay 0.2 and sustain 0.5, t = 0.2 gives 1 - 0.5 * 0.1 /
// 0.2 = 0.75. Outside the sound it is 0.
float Envelope::level(float t, float length) const {
    if (t < 0.0f || t > length) return 0.0f;
    float l;
    // Each stage is entered only when its time is above 0, which also keeps the divisions from
    // dividing by zero.
    if (attack > 0.0f && t < attack) l = t / attack;
    else if (decay > 0.0f && t < attack + decay) l = 1.0f + (sustain - 1.0f) * (t - attack) / decay;
    else l = sustain;
    // Release counts back from the end and multiplies the level reached so far, so it may overlap
    // attack or decay in a short sound. With release 0.4 and 0.1 seconds left, the level is scaled
    // by 0.25.
    const float untilEnd = length - t;
    if (release > 0.0f && untilEnd < release) l *= untilEnd / release;
    return std::max(0.0f, l);
}

namespace {

// One sample from -1 to 1. Only the fraction of the phase counts, so callers can let it grow
// without wrapping it. The triangle starts at -1, passes 0 at a quarter cycle and peaks at 1
// halfway.
float oscillator(Wave w, double phase) {  // phase in cycles
    double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return float(std::sin(2.0 * std::numbers::pi * p));
        case Wave::Square: return p < 0.5 ? 1.0f : -1.0f;
        case Wave::Triangle: return float(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
        case Wave::Saw: return float(2.0 * p - 1.0);
    }
    return 0.0f;
}

}  // namespace

namespace {

// One layer's samples, from its first: what it adds to the mix there.
std::vector<float> renderLayer(const SoundLayer& L, float clipDuration, int sampleRate, size_t frames) {
    const double dt = 1.0 / sampleRate;
    // A negative duration means the layer lasts until the clip ends.
    const float len = L.duration >= 0.0f ? L.duration : std::max(0.0f, clipDuration - L.start);
    const size_t first = size_t(std::max(0.0f, L.start) * float(sampleRate));
    // A layer reaching past the clip is cut to the frames left, and one starting after the end
    // yields no samples. This bound lets synthesize add the result without checking indices.
    const size_t count = first < frames ? std::min(size_t(len * float(sampleRate)), frames - first) : 0;
    std::vector<float> out(count);
    // At least one phase, because tones and sweeps use phases[0] even when the layer lists no
    // frequencies.
    std::vector<double> phases(std::max<size_t>(1, L.frequencies.size()), 0.0);
    // The state depends on the seed alone, so the same recipe gives the same noise. Adding 1 keeps
    // seed 0 from starting at state 0, where xorshift would stay.
    uint32_t rng = uint32_t(L.seed) * 2654435761u + 1u;
    for (size_t i = 0; i < count; ++i) {
        const float t = float(double(i) * dt);
        float v = 0.0f;
        switch (L.kind) {
            case SoundLayer::Kind::Tone:
                v = oscillator(L.wave, phases[0]);
                phases[0] += L.frequency * dt;
                break;
            // From 200 to 800 Hz, halfway through gives 200 * 4^0.5 = 400 Hz, one octave up from
            // the start and one below the end.
            case SoundLayer::Kind::Sweep: {
                // Exponential glide sounds even across octaves.
                float f = len > 0 ? L.frequency * std::pow(L.to / std::max(1.0f, L.frequency), t / len) : L.frequency;
                v = oscillator(L.wave, phases[0]);
                // The phase is summed step by step, not computed as f * t, so the wave stays
                // continuous while the frequency changes.
                phases[0] += f * dt;
                break;
            }
            case SoundLayer::Kind::Noise:
                rng ^= rng << 13, rng ^= rng >> 17, rng ^= rng << 5;
                // The low 16 bits, 0 to 65535, map onto -1 to 1.
                v = float(rng & 0xFFFF) / 32767.5f - 1.0f;
                break;
            case SoundLayer::Kind::Chord:
                for (size_t k = 0; k < L.frequencies.size(); ++k) {
                    v += oscillator(L.wave, phases[k]);
                    phases[k] += L.frequencies[k] * dt;
                }
                // Averaging keeps a chord within -1 to 1 however many notes it has.
                if (!L.frequencies.empty()) v /= float(L.frequencies.size());
                break;
        }
        // The envelope follows the layer's own length, not the cut count, so a layer cut off by
        // the clip's end may stop before its release.
        out[i] = v * L.gain * L.envelope.level(t, len);
    }
    return out;
}

}  // namespace

// Renders a recipe into a new clip. Rate and channel count are forced into a usable range here as
// well, for callers that bypass the loader. A thread count of 0 or less picks one from the
// hardware, at most 8.
std::shared_ptr<AudioClip> synthesize(const SoundRecipe& r, int threads) {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = std::max(1000, r.sampleRate);
    clip->channels = std::clamp(r.channels, 1, 2);
    const size_t frames = size_t(std::max(0.0f, r.duration) * float(clip->sampleRate) + 0.5f);
    // Layers are made apart (on threads of their own when the sound is long enough to be worth
    // it: a level's music is most of its start) and added in their order, so the mix is the same
    // to the bit however many threads made it.
    std::vector<std::vector<float>> layers(r.layers.size());
    double voiceSeconds = 0.0;  // what there is to make: each layer's length times its voices
    for (const SoundLayer& L : r.layers)
        voiceSeconds += double(L.duration >= 0.0f ? L.duration : r.duration) * double(std::max<size_t>(1, L.frequencies.size()));
    if (threads <= 0) threads = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    // Below 200000 samples of work, about 4.5 voice seconds at 44100 Hz, everything stays on the
    // calling thread.
    if (voiceSeconds * clip->sampleRate < 200000.0) threads = 1;
    threads = std::min<int>(threads, int(r.layers.size()));
    // Share number `from` takes every threads-th layer: with 3 threads and 7 layers, share 1
    // renders layers 1 and 4. No two shares write the same element of layers, so no lock is
    // needed. The lambda holds references, so threads must not change once helpers have started.
    auto renderSome = [&](size_t from) {
        for (size_t l = from; l < r.layers.size(); l += size_t(std::max(1, threads)))
            layers[l] = renderLayer(r.layers[l], r.duration, clip->sampleRate, frames);
    };
    std::vector<std::future<void>> helpers;
    for (int k = 1; k < threads; ++k) {
        try {
            helpers.push_back(std::async(std::launch::async, renderSome, size_t(k)));
        } catch (const std::system_error&) {
            // A deferred share runs inside get() below, on the calling thread, so its layers are
            // still made.
            helpers.push_back(std::async(std::launch::deferred, renderSome, size_t(k)));  // no threads here
        }
    }
    renderSome(0);
    // Waits for each share before mixing, and rethrows what a helper threw.
    for (auto& h : helpers) h.get();
    std::vector<float> mono(frames, 0.0f);
    for (size_t l = 0; l < r.layers.size(); ++l) {
        // Must be computed just as in renderLayer, whose cut to the clip's end relies on the same
        // first frame.
        const size_t first = size_t(std::max(0.0f, r.layers[l].start) * float(clip->sampleRate));
        for (size_t i = 0; i < layers[l].size(); ++i) mono[first + i] += layers[l][i];
    }
    clip->format = SampleFormat::F32;
    std::vector<float> out(frames * size_t(clip->channels));
    // Layers may add up beyond 1, so the clamp comes after the overall gain. Each channel gets the
    // same mono signal.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < clip->channels; ++c) out[i * size_t(clip->channels) + size_t(c)] = std::clamp(mono[i] * r.gain, -1.0f, 1.0f);
    clip->f32 = std::move(out);
    // toS16() has to run while format still says F32; with S16 set it would return the empty s16
    // instead.
    if (r.format == SampleFormat::S16) {
        clip->s16 = clip->toS16();
        clip->f32.clear();
        clip->format = SampleFormat::S16;
    }
    return clip;
}

// 8-bit samples double in size when widened to 16 bits.
constexpr std::uint64_t kMaxWavBytes = kMaxAssetBytes / 2;

// Walks the file's chunks until the first "data" chunk and fills out from it. On failure error
// carries the path, and out may already hold the rate and channels read so far, so the caller
// should drop it.
bool loadWav(const std::string& path, AudioClip& out, std::string& error) {
    std::string data;
    if (!readFileBounded(path, kMaxWavBytes, data, error)) return error = "'" + path + "': " + error, false;
    // memcpy because a field may sit at an unaligned offset; the bytes are taken in the host's
    // order.
    auto u32 = [&](size_t o) { uint32_t v; std::memcpy(&v, &data[o], 4); return v; };
    auto u16 = [&](size_t o) { uint16_t v; std::memcpy(&v, &data[o], 2); return v; };
    if (data.size() < 12 || std::memcmp(&data[0], "RIFF", 4) != 0 || std::memcmp(&data[8], "WAVE", 4) != 0)
        return error = "'" + path + "' is not a WAV file", false;
    int fmt = 0, bits = 0;
    bool haveFmt = false;
    for (size_t o = 12; o + 8 <= data.size();) {
        uint32_t size = u32(o + 4);
        size_t body = o + 8;
        // Checked before the body is touched, so the reads below stay inside data.
        if (body + size > data.size()) return error = "'" + path + "': truncated chunk", false;
        // The fields read lie in the first 16 bytes. A shorter "fmt " chunk is passed over, and
        // the data chunk then fails for want of a format.
        if (std::memcmp(&data[o], "fmt ", 4) == 0 && size >= 16) {
            fmt = u16(body);
            out.channels = u16(body + 2);
            const uint32_t rate = u32(body + 4);
            // Tested while unsigned, so a huge value cannot turn negative in the cast to int.
            if (rate < 1000 || rate > uint32_t(kMaxSampleRate) * 2)
                return error = "'" + path + "': a sample rate of " + std::to_string(rate) +
                               " Hz (expected 1000 to " + std::to_string(kMaxSampleRate * 2) + ")",
                       false;
            out.sampleRate = int(rate);
            bits = u16(body + 14);
            haveFmt = true;
        } else if (std::memcmp(&data[o], "data", 4) == 0) {
            if (!haveFmt) return error = "'" + path + "': data before format", false;
            if (out.channels < 1 || out.channels > 2) return error = "'" + path + "': only mono and stereo are supported", false;
            // Not even one sample (and memcpy must not see the null of an empty vector).
            if (size < uint32_t(std::max(bits, 8) / 8)) return error = "'" + path + "': no audio data", false;
            if (fmt == 1 && bits == 16) {
                out.format = SampleFormat::S16;
                // A trailing odd byte is dropped, as the integer division rounds down.
                out.s16.resize(size / 2);
                std::memcpy(out.s16.data(), &data[body], out.s16.size() * 2);
            } else if (fmt == 1 && bits == 8) {
                out.format = SampleFormat::S16;
                out.s16.resize(size);
                // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128
                // becomes 0 and 255 becomes 32512.
                for (size_t i = 0; i < size; ++i) out.s16[i] = int16_t((int(uint8_t(data[body + i])) - 128) << 8);
            } else if (fmt == 3 && bits == 32) {
                out.format = SampleFormat::F32;
                out.f32.resize(size / 4);
                std::memcpy(out.f32.data(), &data[body], out.f32.size() * 4);
            } else {
                return error = "'" + path + "': unsupported sample format (PCM 8/16-bit or float 32-bit)", false;
            }
            return true;
        }
        // Chunks are padded to an even length and the padding is not counted in size: a body of 5
        // bytes moves on by 6.
        o = body + size + (size & 1);
    }
    return error = "'" + path + "': no audio data", false;
}

// Builds the clip of a "sound" asset, or returns null after an error. In the synthesized case
// reading goes on after most problems, so one load can report several, and in.ok() decides before
// anything is rendered.
std::shared_ptr<const void> loadSoundAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx) {
    AssetReader in(def, ctx, "sound", {"wav", "sampleRate", "duration", "gain", "channels", "format", "layers"});
    if (in.has("wav")) {
        std::string file;
        if (!in.get("wav", file)) return nullptr;
        auto clip = std::make_shared<AudioClip>();
        clip->assetName = name;
        std::string err;
        // The file stays inside the sounds folder: never an absolute path, "..", or a symlink out.
        std::filesystem::path real;
        // Without a content root there is no folder to confine to, and the path is used as given.
        if (!ctx.content()) {
            real = file;
        } else if (!confinedPath(ctx.content()->root() / "sounds", file, real, err)) {
            PathScope s(ctx, "wav");
            ctx.error("sound file " + err);
            return nullptr;
        }
        if (!loadWav(real.string(), *clip, err)) {
            PathScope s(ctx, "wav");
            ctx.error(err);
            return nullptr;
        }
        return in.ok() ? clip : nullptr;
    }
    SoundRecipe r;
    in.getIn("sampleRate", r.sampleRate, kMinSampleRate, kMaxSampleRate);
    in.getIn("duration", r.duration, 0.0f, kMaxSoundSeconds);
    in.getIn("gain", r.gain, 0.0f, kMaxGain);
    in.getIn("channels", r.channels, 1, 2);
    in.get("format", r.format);
    // The range above includes 0, so an empty sound is turned down separately.
    if (r.duration <= 0.0f) {
        PathScope s(ctx, "duration");
        ctx.error("expected a duration above 0 seconds (at most " + AssetReader::number(kMaxSoundSeconds) + ")");
    }
    // What the samples take, checked before anything is allocated.
    const double bytes = double(r.duration) * r.sampleRate * r.channels * sizeof(float);
    if (in.ok() && bytes > double(kMaxAssetBytes))
        ctx.error("the sound needs " + std::to_string(int64_t(bytes) >> 20) + " MiB of samples (at most " +
                  std::to_string(kMaxAssetBytes >> 20) + " MiB per asset)");
    if (in.has("layers")) {
        PathScope s(ctx, "layers");
        JsonIn list = in.at("layers");
        if (!list.is_array()) ctx.error("expected a list of layers, got " + jsonKind(list));
        else if (list.size() > kMaxSoundLayers)
            ctx.error("expected at most " + std::to_string(kMaxSoundLayers) + " layers, got " +
                      std::to_string(list.size()));
        // Too long a list has been reported already; the cap keeps it from being read in full.
        for (size_t i = 0; list.is_array() && i < list.size() && i < kMaxSoundLayers; ++i) {
            PathScope item(ctx, i);
            AssetReader lr(list[i], ctx, "layer",
                           {"kind", "wave", "freq", "from", "to", "freqs", "start", "duration", "gain", "seed", "envelope"});
            SoundLayer L;
            lr.get("kind", L.kind);
            lr.get("wave", L.wave);
            lr.getIn("freq", L.frequency, 0.0f, kMaxFrequency);
            // Fills the same field as "freq": a sweep starts at its layer's frequency.
            lr.getIn("from", L.frequency, 0.0f, kMaxFrequency);
            lr.getIn("to", L.to, 0.0f, kMaxFrequency);
            if (lr.get("freqs", L.frequencies)) {
                PathScope fs(ctx, "freqs");
                if (L.frequencies.size() > kMaxChordNotes)
                    ctx.error("expected at most " + std::to_string(kMaxChordNotes) + " frequencies, got " +
                              std::to_string(L.frequencies.size()));
                for (size_t k = 0; k < L.frequencies.size(); ++k)
                    if (!(L.frequencies[k] >= 0.0f && L.frequencies[k] <= kMaxFrequency)) {
                        PathScope fk(ctx, k);
                        ctx.error(AssetReader::rangeError("a frequency", 0, kMaxFrequency, lr.at("freqs")[k]));
                    }
            }
            lr.getIn("start", L.start, 0.0f, kMaxSoundSeconds);
            lr.getIn("duration", L.duration, 0.0f, kMaxSoundSeconds);
            lr.getIn("gain", L.gain, 0.0f, kMaxGain);
            lr.get("seed", L.seed);
            if (L.kind == SoundLayer::Kind::Chord && L.frequencies.empty()) ctx.error("a chord needs \"freqs\"");
            if (lr.has("envelope")) {
                PathScope e(ctx, "envelope");
                AssetReader er(lr.at("envelope"), ctx, "envelope", {"attack", "decay", "sustain", "release"});
                er.getIn("attack", L.envelope.attack, 0.0f, kMaxSoundSeconds);
                er.getIn("decay", L.envelope.decay, 0.0f, kMaxSoundSeconds);
                er.getIn("sustain", L.envelope.sustain, 0.0f, 1.0f);
                er.getIn("release", L.envelope.release, 0.0f, kMaxSoundSeconds);
            }
            r.layers.push_back(L);
        }
    }
    // Also reached when "layers" is present but empty or not a list.
    if (r.layers.empty()) ctx.error("a sound needs \"layers\" (or a \"wav\" file)");
    if (!in.ok()) return nullptr;
    auto clip = synthesize(r);
    clip->assetName = name;
    return clip;
}

}  // namespace sr
