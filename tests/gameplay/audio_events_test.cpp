// Sound assets and the one audio player: what sounds, at which volume, and who survives.

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/effects/hyper_audio.h"
#include "game/effects/music_loop.h"
#include "harness.h"

namespace sr::test {
namespace {

// The audio system is dereferenced without a test, so the scenario's world must hold one.
SilentMixer& mixerOf(Scenario& s) { return s.world().system<AudioSystem>()->silentMixer(); }

// The event carries no reference to the scenario: PlayClip reaches the player by itself, so a live
// Scenario with an audio player must exist before it is called.
HyperAudioEvent makeEvent(const std::shared_ptr<const AudioClip>& clip, HyperAudioEvent::ClipType type, float volume) {
    HyperAudioEvent e;
    e.clip = clip;
    e.clipType = type;
    e.volume = volume;
    return e;
}

// One default layer is enough, as the tests look at voices and not at samples. The duration
// matters: it decides whether a clip is still playing some frames later.
std::shared_ptr<AudioClip> tone(float seconds) {
    SoundRecipe r;
    r.duration = seconds;
    r.layers.push_back(SoundLayer{});
    return synthesize(r);
}

TEST(AudioEvents, TheLastSoundEffectsVolumeGovernsEveryEffectStillSounding) {
    Scenario s("audio.json");
    s.frames(1);
    auto clip = tone(1.0f);
    makeEvent(clip, HyperAudioEvent::ClipType::sfx, 1.0f).PlayClip();
    // Six frames are 0.1 s, so the one-second tone is still sounding when the second effect
    // begins.
    s.frames(6);
    makeEvent(clip, HyperAudioEvent::ClipType::sfx, 0.2f).PlayClip();
    auto playing = mixerOf(s).playing();
    ASSERT_EQ(playing.size(), 2u) << "one-shots overlap";
    // The voice that began at 1.0 must read 0.2 as well, since the newer event changes the volume
    // of both.
    for (auto* v : playing) EXPECT_FLOAT_EQ(v->volume, 0.2f);
}

TEST(AudioEvents, NewMusicReplacesTheOldAtOnceAndPlaysOnce) {
    Scenario s("audio.json");
    s.frames(1);
    auto first = tone(2.0f), second = tone(0.5f);
    makeEvent(first, HyperAudioEvent::ClipType::music, 1.0f).PlayClip();
    // Three frames are 0.05 s of a two-second tone. The first clip can't have ended by itself, so
    // a single voice below means it was replaced.
    s.frames(3);
    makeEvent(second, HyperAudioEvent::ClipType::music, 0.5f).PlayClip();
    auto playing = mixerOf(s).playing();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0]->clip, second);
    // This is twice the length of the second clip, so a looping source would still be playing
    // here.
    s.seconds(1.0);
    EXPECT_TRUE(mixerOf(s).playing().empty()) << "music is not repeated";
}

TEST(AudioEvents, TheFirstAudioPlayerSurvivesSceneLoadsAndLaterCopiesRemoveThemselves) {
    Scenario s("audio.json");
    s.frames(1);
    HyperAudioManager* first = HyperAudioManager::Instance();
    ASSERT_NE(first, nullptr);
    auto music = tone(5.0f);
    makeEvent(music, HyperAudioEvent::ClipType::music, 1.0f).PlayClip();
    // Load the same scene again: its audio player is a copy.
    s.world().loadSceneWith(-1, [](World& w) {
        // The callback builds the new scene in code, with a second audio player as its one object.
        w.createObject("Audio")->addComponent<HyperAudioManager>();
        return true;
    });
    s.frames(2);
    // The pointer shows that the original object is still the instance, and the count shows that
    // the copy is gone and not merely passed over.
    EXPECT_EQ(HyperAudioManager::Instance(), first);
    EXPECT_EQ(s.world().findObjectsOfType<HyperAudioManager>().size(), 1u);
    EXPECT_EQ(mixerOf(s).playing().size(), 1u) << "the music was not interrupted";
}

TEST(AudioEvents, WithoutAnAudioPlayerASoundIsDroppedSilently) {
    Scenario s("mover.json");
    s.frames(1);
    // The test rests on this fixture having no audio player, so it stops here if one turns up.
    ASSERT_EQ(HyperAudioManager::Instance(), nullptr);
    LogCapture log;
    makeEvent(tone(0.2f), HyperAudioEvent::ClipType::sfx, 1.0f).PlayClip();
    // voices() also keeps voices that have ended, so an empty list means that nothing was ever
    // started, which playing() could not show.
    EXPECT_TRUE(mixerOf(s).voices().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(StackSounds, CubesJoiningWithinTheGateMakeOneSound) {
    Scenario s("flat.json");
    s.frames(1);
    PlayerController* p = s.player();
    ASSERT_TRUE(p->CubeCollect_sfx);
    // Finished voices stay in the list, so the test measures growth from this count and not an
    // absolute size.
    size_t before = mixerOf(s).voices().size();
    p->AddOne();
    p->AddOne();  // the same frame: the gate is closed
    EXPECT_EQ(mixerOf(s).voices().size(), before + 1);
    // Four frames are about 0.067 s. Three would be 0.05 s, right on the limit, where rounding
    // could decide the result.
    s.frames(4);  // past 0.05 s
    p->AddOne();
    EXPECT_EQ(mixerOf(s).voices().size(), before + 2);
    EXPECT_EQ(mixerOf(s).voices().back().clip, p->CubeCollect_sfx->clip);
}

TEST(AudioEvents, AClipTypeWithNoSourceIsAnErrorAndPlaysNothing) {
    Scenario s("audio.json");
    s.frames(1);
    LogCapture log;
    // The cast makes a clip type other than the two used elsewhere, to reach the branch that finds
    // no source.
    makeEvent(tone(0.2f), static_cast<HyperAudioEvent::ClipType>(2), 1.0f).PlayClip();
    EXPECT_TRUE(mixerOf(s).voices().empty());
    EXPECT_EQ(log.count(">>> ERROR : clip type has NO audioSource"), 1u);
}

// Counts starts, not what sounds now: a voice that has run out stays in voices(). After one
// restart this gives 2 while playing() holds 1.
int musicStarts(Scenario& s) {
    int n = 0;
    for (auto& v : mixerOf(s).voices()) n += v.clipName == "music_loop";
    return n;
}

TEST(Music, PlaysThroughTheMusicSourceAndStartsAgainWhenItHasRunOut) {
    Scenario s("music.json");
    s.frames(2);
    HyperAudioManager* m = HyperAudioManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->musicSource->isPlaying());
    EXPECT_EQ(musicStarts(s), 1);
    ASSERT_TRUE(m->musicSource->clip);
    // The length is read from the clip, so the waits below still fit if the music is changed, as
    // long as it lasts more than a second.
    double length = m->musicSource->clip->duration();
    s.seconds(length - 1.0);
    EXPECT_EQ(musicStarts(s), 1) << "not restarted while it plays";
    // The wait above ended about a second before the end of the clip. Two seconds more pass the
    // end by about one, which leaves room for exactly one restart.
    s.seconds(2.0);
    EXPECT_EQ(musicStarts(s), 2);
    EXPECT_EQ(mixerOf(s).playing().size(), 1u);
}

TEST(Music, CarriesOnThroughASceneLoadWhoseAudioPlayerIsACopy) {
    Scenario s("music.json");
    s.seconds(1);
    s.world().loadSceneWith(-1, [&](World& w) {
        w.instantiate(*s.app().content().prefab("audio"));
        return true;
    });
    s.seconds(1);
    // A start by the copy would add a voice even if the copy were removed at once, so the count of
    // starts is checked along with what is playing.
    EXPECT_EQ(musicStarts(s), 1) << "the copy neither restarts nor doubles it";
    EXPECT_EQ(mixerOf(s).playing().size(), 1u);
}

TEST(Music, IsMutedWithTheRest) {
    Scenario s("music.json");
    s.frames(2);
    s.app().toggleMute();
    EXPECT_TRUE(mixerOf(s).muted());
    EXPECT_EQ(mixerOf(s).playing().size(), 1u) << "muted, not stopped";
    s.app().toggleMute();
    EXPECT_FALSE(mixerOf(s).muted());
}

TEST(StackSounds, AGemRightAfterACubeStillSoundsButACubeRightAfterAGemDoesNot) {
    Scenario s("flat.json");
    s.frames(1);
    PlayerController* p = s.player();
    // Calls the trigger handler directly on a new gem's collider. No physics step is needed and no
    // time passes, so a gem and a cube can fall in the same frame.
    auto gem = [&] {
        GameObject* g = s.world().instantiate(*s.app().content().prefab("pickups/gem"));
        p->onTriggerEnter(*g->getComponent<Collider>());
    };
    auto count = [&](const char* name) {
        int n = 0;
        for (auto& v : mixerOf(s).voices()) n += v.clipName == name;
        return n;
    };
    // The cube closes the gate, and the gem in the same frame sounds all the same: gems don't wait
    // for it.
    p->AddOne();
    gem();
    EXPECT_EQ(count("gem_collect"), 1);
    s.frames(4);
    // After four frames the gate is open again. The gem sounds and closes it, so the cube that
    // follows is silent: four pickups, three sounds.
    gem();
    p->AddOne();
    EXPECT_EQ(count("gem_collect"), 2);
    EXPECT_EQ(count("cube_collect"), 1) << "the gem closed the gate";
}

}  // namespace
}  // namespace sr::test
