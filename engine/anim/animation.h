#pragma once
// Animation: the clip player. It holds a list of clips and plays one at a time by name; playing
// a clip stops the one before (playing the clip that is already playing leaves it running: call
// rewind() first to restart it). The AnimationSystem advances it after update.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/component.h"
#include "engine/core/cull_mark.h"

namespace sr {

class AnimationSystem;
class TypeRegistry;

// AlwaysAnimate poses its targets every frame, seen or not. BasedOnRenderers stops posing them
// while none of the renderers on the object or under it is in the main camera's view: its time
// runs on and its events fire on their frames, and the frame it is seen again it is posed where
// it would have been. A clip that moves a collider or a body (or switches objects on and off)
// animates every frame whatever it is set to: nothing physical is left at a pose nobody saw.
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
    AnimationCulling cullingType = AnimationCulling::AlwaysAnimate;  // set it at run time with setCullingType
    CullMark cullMark;  // the view culling's

    ~Animation() override;
    // Out of view, as the view culling last found it (BasedOnRenderers only).
    bool culled() const { return culled_; }
    // The view culling's verdict; back in view, a player that was left out of the frame's walk
    // joins it again (and is posed in this frame's animate).
    void setCulled(bool culled);
    void setCullingType(AnimationCulling type);
    // Left out of the frame's walk while out of view: nothing to pose, nothing due before `due`.
    bool asleep() const { return where_ == Where::Idle || where_ == Where::Timed; }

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
    float time() const;

    // Called by the AnimationSystem: steps by dt, posing the targets unless `pose` is false.
    void advance(double dt, bool pose = true);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);

    // Ops for data bindings.
    void Play(const std::string& name) { name.empty() ? (void)play() : (void)play(name); }
    void Stop() { stop(); }
    void Rewind() { rewind(); }

private:
    friend class AnimationSystem;
    enum class Where : uint8_t { None, Awake, Idle, Timed };  // which of the system's lists
    // Puts the player in the system's walk, or takes it out, as playing and enabled say.
    void refresh();
    // Brings a player that was left out of the walk up to the system's time, unposed.
    void settle();
    double pendingTime() const;  // the clip time a sleeper has reached
    // Whether it may be left unposed out of view.
    bool mayCull();

    ClipPlayback playback_;
    bool playing_ = false;
    bool culled_ = false;
    bool enabledNow_ = false;  // between onEnable and onDisable
    bool lagging_ = false;     // woken: its next step makes up the time since `since_`
    Where where_ = Where::None;
    AnimationSystem* system_ = nullptr;  // the system whose lists hold it
    size_t slot_ = 0;                    // its place in the Idle or Timed list
    double since_ = 0.0;                 // the system's time when it left the walk
    double due_ = INFINITY;              // asleep: clip time of the next step that must run
    // Whether the clip moves anything physical, as found for this clip and hierarchy.
    const AnimationClip* drivesFor_ = nullptr;
    uint64_t drivesEpoch_ = 0;
    bool drives_ = false;
};

}  // namespace sr
