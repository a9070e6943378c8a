#pragma once
// Animation: the clip player. It holds a list of clips and plays one at a time by name; playing
// a clip stops the one before (playing the clip that is already playing leaves it running: call
// rewind() first to restart it). The AnimationSystem advances it after update.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/component.h"
#include "engine/core/cull_mark.h"

namespace sr {

class TypeRegistry;

// AlwaysAnimate plays on out of view; BasedOnRenderers waits while none of the renderers on the
// object or under it is in the main camera's view (its events wait too).
enum class AnimationCulling { AlwaysAnimate, BasedOnRenderers };
template <>
struct EnumNames<AnimationCulling> {
    static constexpr const char* names[] = {"AlwaysAnimate", "BasedOnRenderers"};
};

class Animation : public Component {
public:
    std::vector<ClipPtr> clips;
    ClipPtr clip;               // the default clip: play() plays it (else the first of `clips`)
    bool playOnAwake = true;    // plays the default clip on creation; without one, nothing plays
    WrapMode wrapMode = WrapMode::Default;  // Default: each clip's own
    AnimationCulling cullingType = AnimationCulling::AlwaysAnimate;
    bool culled = false;  // set each frame by the view culling (BasedOnRenderers only)
    CullMark cullMark;     // the view culling's

    bool play();
    bool play(const std::string& name);
    void stop();
    void stop(const std::string& name);
    // Back to the start of the current clip (or of `name` if it is the current one); events at
    // time 0 fire again.
    void rewind();
    void rewind(const std::string& name);
    bool isPlaying() const { return playing_; }
    bool isPlaying(const std::string& name) const;
    const AnimationClip* getClip(const std::string& name) const;
    const AnimationClip* currentClip() const { return playback_.clip.get(); }
    // Seconds into the current clip.
    float time() const { return playback_.localTime(); }

    // Called by the AnimationSystem.
    void advance(float dt);

    void awake() override;
    void onDisable() override {}
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);

    // Ops for data bindings.
    void Play(const std::string& name) { name.empty() ? (void)play() : (void)play(name); }
    void Stop() { stop(); }
    void Rewind() { rewind(); }

private:
    ClipPlayback playback_;
    bool playing_ = false;
};

}  // namespace sr
