// Sounds made from parameters: envelopes shape them, the mix never clips, and every sound the game
// ships loads.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_types.h"
#include "engine/data/content.h"
#include "engine/render/presentation.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

namespace sr {
namespace {

// Checks sound from the single curve up to whole clips: an envelope's level over time, recipes put
// through synthesize(), WAV files read by loadWav() and the game's own sounds fetched through
// Content. Expected values are worked out by hand or come from a second synthesis of the same
// recipe, so no reference recordings are needed. The WAV test builds its input with writeWav(),
// which lays out the header field by field.
TEST(Envelope, RisesDecaysSustainsAndReleases) {
    Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
    // For a sound of length 1.0: 0.05 is halfway up the attack, 0.15 halfway down from 1 to the
    // sustain level 0.5, hence 0.75. The release fills the last 0.2 before the end, so 0.9 is
    // halfway from 0.5 to 0.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f}, {0.05f, 0.5f}, {0.1f, 1.0f}, {0.15f, 0.75f}, {0.5f, 0.5f}, {0.9f, 0.25f}, {1.0f, 0.0f}, {1.2f, 0.0f},
    };
    for (auto [t, level] : cases) EXPECT_NEAR(e.level(t, 1.0f), level, 1e-5f) << "t = " << t;
}

TEST(Synthesis, LayersMixWithoutClippingAndTheSameRecipeGivesTheSameSamples) {
    SoundRecipe r;
    r.sampleRate = 8000;
    r.duration = 0.5f;
    r.gain = 3.0f;  // drives the mix past full scale
    SoundLayer tone;
    tone.wave = Wave::Square;
    SoundLayer noise;
    noise.kind = SoundLayer::Kind::Noise;
    noise.start = 0.25f;
    r.layers = {tone, noise};
    auto a = synthesize(r), b = synthesize(r);
    EXPECT_EQ(a->frames(), 4000u);
    EXPECT_NEAR(a->duration(), 0.5, 1e-9);
    EXPECT_LE(a->peak(), 1.0f);
    // Exact equality, so the noise too must depend on the recipe alone.
    EXPECT_EQ(a->f32, b->f32);
    r.format = SampleFormat::S16;
    auto s = synthesize(r);
    EXPECT_EQ(s->format, SampleFormat::S16);
    EXPECT_EQ(s->s16.size(), 4000u);
}

// A long sound is made on several threads: the samples are the same to the bit as on one, layers
// that overlap, start late or run past the end included.
TEST(Synthesis, ALongSoundMadeOnThreadsHasTheSameSamplesAsOnOne) {
    SoundRecipe r;
    r.duration = 3.0f;
    for (int i = 0; i < 12; ++i) {
        SoundLayer L;
        L.kind = SoundLayer::Kind(i % 4);
        L.wave = Wave(i % 4);
        L.frequency = 110.0f * float(i + 1);
        L.to = 55.0f * float(i + 2);
        L.frequencies = {220.0f, 277.0f, 330.0f};
        L.start = 0.2f * float(i);
        // Layer 4 runs from 0.8 for 2.1 and ends at 2.9, inside the 3 seconds; layer 5 runs from
        // 1.0 for 2.4 and ends at 3.4, past them.
        L.duration = i % 3 == 0 ? -1.0f : 0.9f + 0.3f * float(i);  // some to the end, some past it
        L.gain = 0.3f;
        L.seed = i + 1;
        L.envelope = {0.01f, 0.1f, 0.6f, 0.2f};
        r.layers.push_back(L);
    }
    const auto one = synthesize(r, 1);
    for (int threads : {2, 5, 8}) {
        const auto many = synthesize(r, threads);
        ASSERT_EQ(many->f32.size(), one->f32.size()) << threads;
        // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 would count as
        // different.
        EXPECT_EQ(std::memcmp(many->f32.data(), one->f32.data(), one->f32.size() * sizeof(float)), 0) << threads;
    }
    // Silence would pass the comparisons above as well, so the mix must be heard.
    EXPECT_GT(one->peak(), 0.1f);
}

// Writes a minimal WAV file: a "fmt " chunk and a "data" chunk.
void writeWav(const std::string& path, int format, int bits, int channels, int rate, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    // Writes the number as it lies in memory; WAV fields are little-endian, so this relies on a
    // little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    u32(uint32_t(36 + data.size()));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(uint16_t(format));
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    // Bytes per second: 22050 frames of two 16-bit channels give 88200. The next field is the size
    // of one frame, here 4.
    u32(uint32_t(rate * channels * bits / 8));
    u16(uint16_t(channels * bits / 8));
    u16(uint16_t(bits));
    out.write("data", 4);
    u32(uint32_t(data.size()));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

TEST(WavFiles, IntegerAndFloatSamplesReadBackAndOtherFormatsAreRefused) {
    const std::string path = (std::filesystem::temp_directory_path() / ("sr_wav_" + std::to_string(::getpid()) + ".wav")).string();
    // 16-bit stereo: two frames, (16384, -16384) and (0, 32767).
    writeWav(path, 1, 16, 2, 22050, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0x7F});
    AudioClip clip;
    std::string err;
    ASSERT_TRUE(loadWav(path, clip, err)) << err;
    EXPECT_EQ(clip.channels, 2);
    EXPECT_EQ(clip.sampleRate, 22050);
    EXPECT_EQ(clip.frames(), 2u);
    // The bytes 00 40 are 0x4000, or 16384, and 16384 / 32768 is 0.5. The first argument picks the
    // frame, the second the channel.
    EXPECT_FLOAT_EQ(clip.sample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(clip.sample(0, 1), -0.5f);
    // 32-bit float mono.
    float f[2] = {0.25f, -1.0f};
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), f, 8);
    writeWav(path, 3, 32, 1, 48000, bytes);
    AudioClip fclip;
    ASSERT_TRUE(loadWav(path, fclip, err)) << err;
    EXPECT_EQ(fclip.format, SampleFormat::F32);
    EXPECT_FLOAT_EQ(fclip.sample(1, 0), -1.0f);
    // 24-bit is not supported: a clear message, no crash.
    writeWav(path, 1, 24, 1, 44100, {0, 0, 0});
    AudioClip bad;
    EXPECT_FALSE(loadWav(path, bad, err));
    EXPECT_NE(err.find("unsupported sample format"), std::string::npos) << err;
    std::filesystem::remove(path);
}

TEST(ShippedSounds, AllLoadAndAreAudible) {
    // Declared before the content and the world, which are built on it, so it is also destroyed
    // after them.
    TypeRegistry registry;
    registerUiTypes(registry);
    registerAnimTypes(registry);
    registerAudioTypes(registry);
    registerRenderTypes(registry);
    Content content(SR_CONTENT_DIR, registry);
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    World world(registry);
    auto names = content.assetNames("sound");
    for (const std::string& name : names) {
        // A fresh context for each sound keeps the errors of one out of the next one's message.
        LoadContext ctx(&content, &world);
        std::string err;
        // The cast is unchecked: it relies on the "sound" kind yielding an AudioClip.
        auto p = std::static_pointer_cast<const AudioClip>(content.asset("sound", name, ctx, err));
        ASSERT_TRUE(p) << name << ": " << err << (ctx.errors().empty() ? "" : ctx.errors()[0].format());
        EXPECT_GT(p->peak(), 0.05f) << name;
        EXPECT_GT(p->duration(), 0.0) << name;
    }
}

}  // namespace
}  // namespace sr
