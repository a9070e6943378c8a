/*
 * Plays one clip at a time on a game object and tells the AnimationSystem when it needs stepping.
 * play, stop and the enable callbacks change playing_ or enabledNow_ and then call refresh, which
 * joins the system's walk or leaves it. While the player is asleep its stored playback time is out
 * of date: pendingTime works out the real one from the system's clock, and settle writes it back.
 * The system asks mayCull before each advance, and advance calls refresh again when the clip ends.
 */
#include "engine/anim/animation.h"

#include "engine/anim/animation_system.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"

namespace sr {

const AnimationClip* Animation::getClip(const std::string& name) const {
    for (auto& c : clips)
        if (c && c->name == name) return c.get();
    if (clip && clip->name == name) return clip.get();
    return nullptr;
}

bool Animation::play() {
    ClipPtr c = clip ? clip : (clips.empty() ? nullptr : clips.front());
    if (!c) return false;
    return play(c->name);
}

bool Animation::play(const std::string& name) {
    ClipPtr found;
    for (auto& c : clips)
        if (c && c->name == name) found = c;
    if (!found && clip && clip->name == name) found = clip;
    if (!found) {
        Log::error("Animation on '" + gameObject().name() + "': no clip named '" + name + "'");
        return false;
    }
    if (playing_ && playback_.clip == found) return true;
    playback_.clip = found;
    // A clip from loadClipAsset never has the mode Default, as the loader turns that into Once, so
    // playback gets a definite mode here.
    playback_.wrap = wrapMode == WrapMode::Default ? found->wrapMode : wrapMode;
    playback_.restart();
    playing_ = true;
    if (asleep()) system_->join(*this);  // its first step poses time 0, seen or not
    refresh();
    return true;
}

void Animation::stop() {
    playing_ = false;
    refresh();
}

void Animation::stop(const std::string& name) {
    if (playback_.clip && playback_.clip->name == name) stop();
}

void Animation::rewind() {
    if (playback_.clip) {
        playback_.restart();
        if (!playing_) playback_.fresh = false;  // a stopped clip stays where it was put
        if (asleep()) system_->join(*this);
    }
}

void Animation::rewind(const std::string& name) {
    if (playback_.clip && playback_.clip->name == name) rewind();
}

bool Animation::isPlaying(const std::string& name) const {
    return playing_ && playback_.clip && playback_.clip->name == name;
}

float Animation::time() const { return asleep() ? playback_.localTimeAt(pendingTime()) : playback_.localTime(); }

void Animation::advance(double dt, bool pose) {
    if (!playing_) return;
    playback_.step(dt, gameObject(), world(), pose);
    if (playback_.finished) {
        playing_ = false;
        // This runs inside the system's walk: leave erases the player from the list being walked
        // and moves the walk's index back, so the next player is not skipped.
        refresh();
    }
}

void Animation::awake() {
    // Only the default clip starts by itself: a list of clips alone waits for play(name).
    if (playOnAwake && clip) play(clip->name);
}

// --- culling ---

Animation::~Animation() {
    // The system's lists hold plain pointers. If the system goes first, its destructor clears
    // system_, so either may be destroyed before the other.
    if (system_) system_->leave(*this);
}

void Animation::onEnable() {
    enabledNow_ = true;
    refresh();
}

void Animation::onDisable() {
    enabledNow_ = false;
    refresh();
}

void Animation::refresh() {
    if (!enabledNow_ || !playing_) {
        if (system_) {
            // Must come before leave, which resets where_ and system_: after that the time slept
            // could no longer be worked out.
            settle();  // a stopped or switched-off player keeps the time it had reached
            system_->leave(*this);
        }
        return;
    }
    if (system_) return;
    // Without a system in the world the player stays in no list; the system's first animate picks
    // up enabled players like this.
    if (AnimationSystem* s = world().system<AnimationSystem>()) s->join(*this);
}

double Animation::pendingTime() const {
    double t = playback_.time;
    if (!asleep()) return t;
    // Asleep since system time 10 at clip time 0.5, with speed 1, a player asked at 12.25 has
    // reached 2.75. In a 2 s Once clip that is cut to 2; a Loop clip keeps 2.75, which localTimeAt
    // folds to 0.75.
    t += (system_->time() - since_) * double(playback_.speed);
    const double L = playback_.clip ? playback_.clip->length : 0.0;
    const WrapMode w = playback_.wrap;
    if ((w == WrapMode::Once || w == WrapMode::ClampForever || L <= 0.0) && t > L) t = L;
    return t;
}

void Animation::settle() {
    if (!asleep()) return;
    playback_.time = pendingTime();
    // Moves along with the stored time, or the same span would be added again by the next
    // pendingTime.
    since_ = system_->time();
}

void Animation::setCulled(bool culled) {
    if (culled == culled_) return;
    culled_ = culled;
    // Only waking happens here. Going to sleep is left to the system, which does it after a step
    // it was allowed not to pose.
    if (!culled && asleep()) system_->join(*this);
}

void Animation::setCullingType(AnimationCulling type) {
    cullingType = type;
    if (type == AnimationCulling::AlwaysAnimate) {
        culled_ = false;  // the view culling looks only at players culled by their renderers
        if (asleep()) system_->join(*this);
    }
}

bool Animation::mayCull() {
    if (cullingType != AnimationCulling::BasedOnRenderers || !culled_ || !playback_.clip) return false;
    // A clip found to move something physical is taken at its word until the hierarchy changes;
    // one found not to is looked at again each time, as it is about to stop posing.
    const AnimationClip* c = playback_.clip.get();
    if (drives_ && drivesFor_ == c && drivesEpoch_ == Transform::hierarchyEpoch()) return false;
    drives_ = clipDrivesWatched(*c, gameObject());
    drivesFor_ = c;
    drivesEpoch_ = Transform::hierarchyEpoch();
    return !drives_;
}

void Animation::reflect(TypeRegistry& r) {
    TypeBuilder<Animation> b(r, "Animation");
    b.field("clips", &Animation::clips)
        .field("clip", &Animation::clip)
        .field("playOnAwake", &Animation::playOnAwake)
        .field("wrapMode", &Animation::wrapMode)
        .field("cullingType", &Animation::cullingType)
        .op("Play", &Animation::Play)
        .op("Stop", &Animation::Stop)
        .op("Rewind", &Animation::Rewind);
    // Every event of every clip must find its operation on this object.
    for (auto& f : b.info().fields) {
        if (f.name != "clips" && f.name != "clip") continue;
        auto inner = f.read;
        const bool list = f.name == "clips";
        // Wraps the field's own reader: the value is read as before, and the event check is
        // deferred because it searches the object's other components.
        f.read = [inner, list](Component& c, const json& j, LoadContext& ctx, std::string& err) {
            if (!inner(c, j, ctx, err)) return false;
            ctx.defer([&c, list](LoadContext& ctx) {
                auto& a = static_cast<Animation&>(c);
                std::vector<ClipPtr> all = list ? a.clips : std::vector<ClipPtr>{a.clip};
                for (auto& clip : all)
                    if (clip) checkClipEvents(*clip, c.gameObject(), ctx);
            });
            return true;
        };
    }
}

}  // namespace sr
