#pragma once
// Animation clips (asset kind "clip", content/clips/*.json): keyed properties of the animated
// object or of a child by path, and events that call a named operation at a given time.
//
//   {"name": "Adjust", "wrapMode": "Once",
//    "tracks": [{"path": "", "property": "localPosition", "keys": [[0, [0, 0, 0]], [1.5, [0, 2, -3]]],
//                "interpolation": "smooth"},
//               {"path": "Icon", "property": "color.a", "keys": [[0, 0], [0.2, 1]]}],
//    "events": [{"time": 1.5, "op": "OnFade"}]}
//
// Properties: localPosition, localRotation (Euler degrees), localScale (vectors, or one axis as
// "localPosition.y"), active (a step), and any number, vector or colour field a component type
// registers ("color", "color.a", "fillAmount"): the first component of the target that has it. Interpolation is linear unless "smooth" (flat tangents) or "step"; a
// scalar track may instead give full keys [t, v, in, out].
// An event names an operation that some registered component type has (a load error otherwise);
// where the clip is used, a component of the animated object must have it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/data/curve.h"
#include "engine/core/value.h"

namespace sr {

// The range of a clip's times (docs/content-format.md).
inline constexpr float kMaxClipSeconds = 3600.0f;
inline constexpr float kMinClipSeconds = 0.001f;


class GameObject;
class LoadContext;
class World;

enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };
template <>
struct EnumNames<WrapMode> {
    static constexpr const char* names[] = {"Default", "Once", "Loop", "PingPong", "ClampForever"};
};

enum class ClipProperty {
    PositionX, PositionY, PositionZ,
    RotationX, RotationY, RotationZ,
    ScaleX, ScaleY, ScaleZ,
    Active,
    Field,  // a registered component field, by name
};

struct ClipTrack {
    std::string path;  // "" for the animated object itself
    ClipProperty property = ClipProperty::PositionX;
    AnimationCurve curve;
    std::string field;  // Field: the registered field's name
    int element = 0;    // Field: which of its numbers (x/y/z/w, r/g/b/a)
};

struct ClipEvent {
    float time = 0.0f;
    std::string op;
    Value arg;
};

class AnimationClip {
public:
    static constexpr const char* kAssetKind = "clip";
    std::string assetName;
    std::string name;  // what play() takes; the asset name unless the file says otherwise
    float length = 0.0f;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events;  // sorted by time

    // Poses `root` (and its children by path) at time t (seconds into the clip).
    void sample(GameObject& root, float t) const;
};
using ClipPtr = std::shared_ptr<const AnimationClip>;

std::shared_ptr<const void> loadClipAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx);

// Where a clip's events will run: every event must name an operation of a component of `object`.
// Reports each one that does not to the context, as a load error.
void checkClipEvents(const AnimationClip& clip, GameObject& object, LoadContext& ctx);

// A clip's tracks grouped by target, with the targets found under one root: kept by a player
// while nothing is renamed or reparented, so that a sample does not look its paths up again.
struct ClipTargets {
    struct Group {
        size_t begin = 0, end = 0;  // the group's tracks
        unsigned rotAxes = 0;       // which rotation axes it sets (bit per axis)
        GameObject* target = nullptr;
    };
    const AnimationClip* clip = nullptr;
    std::weak_ptr<const AnimationClip> alive;  // a clip gone and another at its address is another
    const GameObject* root = nullptr;
    uint64_t epoch = 0;
    // Kept in place, so that a player's first sample allocates nothing; a clip with more targets
    // than this looks its paths up each sample.
    static constexpr size_t kMaxGroups = 8;
    Group groups[kMaxGroups];
    size_t count = 0;
    bool fits = false;
};

// AnimationClip::sample through `targets` (filled or renewed here when stale).
void sampleClip(const ClipPtr& clip, GameObject& root, float t, ClipTargets& targets);

// Whether what the clip poses under `root` matters beyond the picture: it moves (or changes a
// field of) a transform a system watches, i.e. a collider or a body (its target or anything under
// a moved target), or it switches objects on and off.
bool clipDrivesWatched(const AnimationClip& clip, GameObject& root);

// Playing one clip: time, wrap and events. Shared by the clip player and the state machine.
struct ClipPlayback {
    ClipPtr clip;
    double time = 0.0;  // unwrapped seconds since the start
    float speed = 1.0f;
    WrapMode wrap = WrapMode::Once;
    bool fresh = true;  // not sampled since (re)start: the next step samples time 0
    bool finished = false;
    ClipTargets targets;

    void restart() { time = 0.0, fresh = true, finished = false; }
    // Seconds into the clip for the current time (or for unwrapped time t), after wrapping.
    float localTime() const { return localTimeAt(time); }
    float localTimeAt(double t) const;
    float normalizedTime() const;
    // The unwrapped time of the next moment after the current one at which a step must run: an
    // event, or the end of a Once clip. Infinity when there is none (a loop without events).
    double nextDue() const;
    // Advances by dt (the first step after a restart stays at 0), fires the events passed, and
    // samples unless `pose` is false. Events run on `root`'s components. Sets `finished` when a
    // Once clip reaches its end.
    void step(double dt, GameObject& root, World& world, bool pose = true);
};

}  // namespace sr
