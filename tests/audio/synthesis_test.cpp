// Sounds made from parameters: envelopes shape them, the mix never clips, and every sound the game
// ships loads.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/data/content.h"
#include "engine/render/presentation.h"

namespace sr {
namespace {

TEST(Envelope, RisesDecaysSustainsAndReleases) {
    Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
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
    EXPECT_EQ(a->f32, b->f32);
    r.format = SampleFormat::S16;
    auto s = synthesize(r);
    EXPECT_EQ(s->format, SampleFormat::S16);
    EXPECT_EQ(s->s16.size(), 4000u);
}

TEST(ShippedSounds, AllLoadAndAreAudible) {
    TypeRegistry registry;
    registerPresentationTypes(registry);
    Content content(SR_CONTENT_DIR, registry);
    registerPresentationAssets(content);
    World world(registry);
    auto names = content.assetNames("sound");
    for (const std::string& name : names) {
        LoadContext ctx(&content, &world);
        std::string err;
        auto p = std::static_pointer_cast<const AudioClip>(content.asset("sound", name, ctx, err));
        ASSERT_TRUE(p) << name << ": " << err << (ctx.errors().empty() ? "" : ctx.errors()[0].format());
        EXPECT_GT(p->peak(), 0.05f) << name;
        EXPECT_GT(p->duration(), 0.0) << name;
    }
}

}  // namespace
}  // namespace sr
