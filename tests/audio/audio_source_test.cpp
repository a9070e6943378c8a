// Audio sources on the silent mixer: one-shots overlap, the last volume set governs everything a
// source still plays, play() replaces what it played, and sound keeps real time.
#include <gtest/gtest.h>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/core/world.h"
#include "engine/render/presentation.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

namespace sr {
namespace {

AudioClipPtr tone(const std::string& name, float seconds) {
    SoundRecipe r;
    r.sampleRate = 8000;
    r.duration = seconds;
    r.layers.push_back({});
    auto c = synthesize(r);
    c->assetName = name;
    return c;
}

struct AudioWorld {
    TypeRegistry registry;
    std::unique_ptr<World> world;
    PresentationSystems systems;
    AudioSource* source = nullptr;
    AudioWorld() {
        registerUiTypes(registry);
        registerAnimTypes(registry);
        registerAudioTypes(registry);
        registerRenderTypes(registry);
        world = std::make_unique<World>(registry);
        systems.addTo(*world);
        source = world->createObject("Audio")->addComponent<AudioSource>();
    }
    SilentMixer& mixer() { return systems.audio.silentMixer(); }
    std::vector<std::pair<std::string, float>> sounding() {
        std::vector<std::pair<std::string, float>> out;
        for (auto* v : mixer().playing()) out.emplace_back(v->clipName, v->volume);
        return out;
    }
};

using Sounding = std::vector<std::pair<std::string, float>>;

TEST(AudioSource, OneShotsOverlapAndTheLastVolumeSetGovernsThemAll) {
    AudioWorld w;
    auto cube = tone("cube", 1.0f), gem = tone("gem", 0.3f);
    w.source->playOneShot(cube);
    w.source->setVolume(1.0f);
    w.world->frame(0.1f);
    w.source->playOneShot(gem);
    w.source->setVolume(0.2f);
    EXPECT_EQ(w.sounding(), (Sounding{{"cube", 0.2f}, {"gem", 0.2f}}));
    // Two in the same frame: both sound, the second's volume applies to both and to the first.
    w.source->playOneShot(gem);
    w.source->setVolume(0.6f);
    EXPECT_EQ(w.sounding(), (Sounding{{"cube", 0.6f}, {"gem", 0.6f}, {"gem", 0.6f}}));
    // The short ones end on their own; the long one keeps the volume.
    for (int i = 0; i < 4; ++i) w.world->frame(0.1f);
    EXPECT_EQ(w.sounding(), (Sounding{{"cube", 0.6f}}));
    EXPECT_TRUE(w.source->isPlaying());
    for (int i = 0; i < 6; ++i) w.world->frame(0.1f);
    EXPECT_TRUE(w.sounding().empty());
    EXPECT_FALSE(w.source->isPlaying());
}

TEST(AudioSource, PlayReplacesWhatPlayStartedButLeavesTheOneShots) {
    AudioWorld w;
    w.source->playOneShot(tone("sfx", 2.0f));
    w.source->clip = tone("music_a", 5.0f);
    w.source->play();
    w.world->frame(0.1f);
    w.source->clip = tone("music_b", 5.0f);
    w.source->play();
    w.source->setVolume(0.5f);
    EXPECT_EQ(w.sounding(), (Sounding{{"sfx", 0.5f}, {"music_b", 0.5f}}));
    // The replacing music starts from its beginning.
    EXPECT_EQ(w.mixer().playing().back()->position, 0.0);
    // Mute silences without stopping; unmuting brings the set volume back.
    w.source->setMute(true);
    EXPECT_EQ(w.sounding(), (Sounding{{"sfx", 0.0f}, {"music_b", 0.0f}}));
    w.source->setMute(false);
    EXPECT_EQ(w.sounding(), (Sounding{{"sfx", 0.5f}, {"music_b", 0.5f}}));
    // Disabling the source stops all of it.
    w.source->setEnabled(false);
    EXPECT_TRUE(w.sounding().empty());
}

TEST(AudioSource, SoundRunsOnRealTimeAndHoldsWhilePaused) {
    AudioWorld w;
    w.source->playOneShot(tone("jingle", 0.5f));
    w.world->clock().timeScale = 0.0f;  // a paused game still finishes its sounds
    for (int i = 0; i < 6; ++i) w.world->frame(0.1f);
    EXPECT_TRUE(w.sounding().empty());

    w.world->clock().timeScale = 1.0f;
    w.source->playOneShot(tone("jingle", 0.5f));
    w.systems.audio.setPaused(true);  // the app went to the background
    for (int i = 0; i < 10; ++i) w.world->frame(0.1f);
    EXPECT_EQ(w.sounding().size(), 1u);
    w.systems.audio.setPaused(false);
    for (int i = 0; i < 6; ++i) w.world->frame(0.1f);
    EXPECT_TRUE(w.sounding().empty());
}

TEST(AudioSource, VoicesOfAnEarlierMixerAreForgottenWhenTheMixerChanges) {
    AudioWorld w;
    w.source->clip = tone("music", 10.0f);
    w.source->play();
    SilentMixer device;  // stands in for a sound device that opened late
    w.systems.audio.setMixer(&device);
    EXPECT_FALSE(w.source->isPlaying());
    w.source->playOneShot(tone("sfx", 1.0f));
    w.source->setVolume(0.3f);
    ASSERT_EQ(device.playing().size(), 1u);
    EXPECT_EQ(device.playing()[0]->volume, 0.3f);
    w.systems.audio.setMixer(nullptr);
}

}  // namespace
}  // namespace sr
