// The sound device through SDL_mixer, which is loaded when a device is first opened: on SDL's
// dummy driver a clip plays as a voice and stops when told.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "platform/sdl/sdl_mixer.h"

namespace sr::platform {
namespace {

TEST(SdlMixerTest, TheLibraryLoadsOnFirstUseAndAClipPlaysUntilStopped) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(SdlMixer::preload());
    std::string error;
    auto mixer = SdlMixer::create(error);
    ASSERT_TRUE(mixer) << error;
    EXPECT_FALSE(mixer->deviceDescription().empty());
    SoundRecipe recipe;
    recipe.duration = 2.0f;
    recipe.layers.push_back(SoundLayer{});
    AudioClipPtr clip = synthesize(recipe);
    const VoiceId voice = mixer->startVoice(clip, 0.5f, true);
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(mixer->isVoicePlaying(voice));
    mixer->stopVoice(voice);
    EXPECT_FALSE(mixer->isVoicePlaying(voice));
}

}  // namespace
}  // namespace sr::platform
