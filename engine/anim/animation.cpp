#include "engine/anim/animation.h"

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
    playback_.wrap = wrapMode == WrapMode::Default ? found->wrapMode : wrapMode;
    playback_.restart();
    playing_ = true;
    return true;
}

void Animation::stop() {
    playing_ = false;
}

void Animation::stop(const std::string& name) {
    if (playback_.clip && playback_.clip->name == name) stop();
}

void Animation::rewind() {
    if (playback_.clip) {
        playback_.restart();
        if (!playing_) playback_.fresh = false;  // a stopped clip stays where it was put
    }
}

void Animation::rewind(const std::string& name) {
    if (playback_.clip && playback_.clip->name == name) rewind();
}

bool Animation::isPlaying(const std::string& name) const {
    return playing_ && playback_.clip && playback_.clip->name == name;
}

void Animation::advance(float dt) {
    if (!playing_) return;
    playback_.step(dt, gameObject(), world());
    if (playback_.finished) playing_ = false;
}

void Animation::awake() {
    // Only the default clip starts by itself: a list of clips alone waits for play(name).
    if (playOnAwake && clip) play(clip->name);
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
