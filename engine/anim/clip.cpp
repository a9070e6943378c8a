/*
 * Loads clips from JSON, poses objects from them and keeps the playback clock. The loader splits
 * each track into curves of single numbers and sorts them by path, so that the tracks of one
 * target lie side by side; the grouping, the posing and the cache of targets rely on that order. A
 * playback step moves the time, fires the events it passed and then samples the clip, reusing the
 * targets it found until the hierarchy epoch changes. clipDrivesWatched and nextDue serve the
 * culling: whether a player may go unposed, and until when it may sleep.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/asset_reader.h"
#include "engine/data/content.h"

namespace sr {

namespace {

// Ties a property name in the JSON to a run of count consecutive ClipProperty values:
// localPosition covers three from PositionX, localPosition.y one from PositionY. The X, Y and Z
// values of the enum must therefore stay next to each other.
struct PropertyName {
    const char* name;
    ClipProperty first;
    int count;
};
const PropertyName kProperties[] = {
    {"localPosition", ClipProperty::PositionX, 3}, {"localPosition.x", ClipProperty::PositionX, 1},
    {"localPosition.y", ClipProperty::PositionY, 1}, {"localPosition.z", ClipProperty::PositionZ, 1},
    {"localRotation", ClipProperty::RotationX, 3}, {"localRotation.x", ClipProperty::RotationX, 1},
    {"localRotation.y", ClipProperty::RotationY, 1}, {"localRotation.z", ClipProperty::RotationZ, 1},
    {"localScale", ClipProperty::ScaleX, 3},       {"localScale.x", ClipProperty::ScaleX, 1},
    {"localScale.y", ClipProperty::ScaleY, 1},     {"localScale.z", ClipProperty::ScaleZ, 1},
    {"active", ClipProperty::Active, 1},
};

std::string propertyList() {
    std::string s;
    for (auto& p : kProperties) s += (s.empty() ? "" : ", ") + std::string(p.name);
    return s + ", or a number, vector or colour field of a component (color, color.a, fillAmount...)";
}

// "color.a" -> ("color", 3); "fillAmount" -> ("fillAmount", -1).
std::pair<std::string, int> splitElement(const std::string& prop) {
    size_t dot = prop.rfind('.');
    // Only a single character after the last dot can name an element: "a.size" comes back whole
    // with -1, as does a letter that is not in the table. Letters of one pair mean the same
    // element, so "color.r" and "color.x" both give 0.
    if (dot == std::string::npos || dot + 2 != prop.size()) return {prop, -1};
    static const char* kAxes[] = {"xr", "yg", "zb", "wa"};
    for (int i = 0; i < 4; ++i)
        if (prop[dot + 1] == kAxes[i][0] || prop[dot + 1] == kAxes[i][1]) return {prop.substr(0, dot), i};
    return {prop, -1};
}

// A registered animatable field of that name on any type (the first found), or null.
const FieldInfo* anyAnimatedField(const TypeRegistry& registry, const std::string& name) {
    // A clip is loaded without knowing which object will play it, so the name is checked against
    // all types here; animatedField finds the real component when the clip is sampled.
    for (const TypeInfo* t : registry.all())
        for (auto& f : t->fields)
            if (f.name == name && f.numbers > 0) return &f;
    return nullptr;
}

// The first component of `object` with an animatable field `name`, and that field.
std::pair<Component*, const FieldInfo*> animatedField(GameObject& object, const std::string& name) {
    for (auto& c : object.components()) {
        // A component about to be destroyed is passed over, so a later one with the same field can
        // take the value.
        if (c->destroyRequested() || !c->typeInfo()) continue;
        if (const FieldInfo* f = c->typeInfo()->findField(name); f && f->numbers > 0) return {c.get(), f};
    }
    return {nullptr, nullptr};
}

// Reads one key value of `count` components (a colour may also be "#RRGGBB").
bool readKeyValue(JsonIn v, int count, bool isColor, float* out, std::string& err) {
    // A count of 1 is handled before colours, so a single colour element such as color.a takes a
    // plain number. On failure out may be partly filled, and the caller drops the track.
    if (count == 1) {
        if (v.is_boolean()) return out[0] = v.get<bool>() ? 1.0f : 0.0f, true;
        if (v.is_number()) {
            if (!finiteFloat(v, out[0])) return err = "expected a finite number (at most 3.4e38 either way), got " + v.dump(), false;
            return true;
        }
        return err = "expected a number, got " + jsonKind(v), false;
    }
    if (isColor) {
        glm::vec4 c;
        if (!parseColor(v, c, err)) return false;
        for (int i = 0; i < 4; ++i) out[i] = c[i];
        return true;
    }
    if (!v.is_array() || int(v.size()) != count) return err = "expected " + std::to_string(count) + " numbers", false;
    for (int i = 0; i < count; ++i) {
        if (!v[size_t(i)].is_number() || !finiteFloat(v[size_t(i)], out[i]))
            return err = "expected " + std::to_string(count) + " finite numbers", false;
    }
    return true;
}

bool anyTypeHasOp(const TypeRegistry& registry, const std::string& op) {
    for (const TypeInfo* t : registry.all())
        for (auto& o : t->ops)
            if (o.name == op) return true;
    return false;
}

}  // namespace

namespace {

// The end of the group of tracks sharing track i's path, and the rotation axes it sets.
size_t groupEnd(const std::vector<ClipTrack>& tracks, size_t i, unsigned& rotAxes) {
    // With the paths "", "Arm", "Arm", "Leg" and i at 1, the end is 3. Tracks that share a path
    // but are not adjacent would form separate groups.
    const std::string& path = tracks[i].path;
    size_t end = i;
    while (end < tracks.size() && tracks[end].path == path) ++end;
    // One bit for each axis: tracks for RotationX and RotationZ give 1 + 4 = 5, and all three give
    // 7.
    rotAxes = 0;
    for (size_t k = i; k < end; ++k) {
        const int p = int(tracks[k].property);
        if (p >= int(ClipProperty::RotationX) && p <= int(ClipProperty::RotationZ))
            rotAxes |= 1u << (p - int(ClipProperty::RotationX));
    }
    return end;
}

GameObject* groupTarget(GameObject& root, const std::string& path) {
    // An empty path is the playing object itself. A path that leads nowhere gives null, and the
    // callers skip that group without a message.
    if (path.empty()) return &root;
    Transform* tr = root.transform().find(path);
    return tr ? &tr->gameObject() : nullptr;
}

// Poses one target from tracks [i, end), all with the same path.
void poseGroup(const std::vector<ClipTrack>& tracks, size_t i, size_t end, unsigned rotAxes, GameObject& root,
               GameObject* target, float t) {
    Transform& tr = target->transform();
    // Starts from the current values, so axes without a track keep theirs: a clip that keys only
    // localPosition.y leaves x and z where they are.
    glm::vec3 pos = tr.localPosition(), scale = tr.localScale(), euler(0.0f);
    bool hasPos = false, hasRot = false, hasScale = false;
    // The angles the clip leaves alone come from the current rotation; when it sets all three (a
    // limb's swing), there is nothing to read back.
    if (rotAxes != 0 && rotAxes != 7u) euler = tr.localEulerAngles();
    int active = -1;
    for (size_t k = i; k < end; ++k) {
        const ClipTrack& tk = tracks[k];
        float v = tk.curve.evaluate(t);
        // The comparisons below need the enum to list position, then rotation, then scale, and
        // pos[p] needs the position values to be 0 to 2.
        int p = int(tk.property);
        if (p <= int(ClipProperty::PositionZ)) pos[p] = v, hasPos = true;
        else if (p <= int(ClipProperty::RotationZ)) {
            hasRot = true;
            euler[p - int(ClipProperty::RotationX)] = v;
        } else if (p <= int(ClipProperty::ScaleZ)) scale[p - int(ClipProperty::ScaleX)] = v, hasScale = true;
        else if (tk.property == ClipProperty::Active) active = v >= 0.5f ? 1 : 0;
    }
    if (hasPos) tr.setLocalPosition(pos);
    if (hasRot) tr.setLocalRotation(quatFromEulerDegrees(euler));
    if (hasScale) tr.setLocalScale(scale);
    // Fields: each field's numbers are read once, keyed, and written once.
    for (size_t k = i; k < end; ++k) {
        if (tracks[k].property != ClipProperty::Field) continue;
        const std::string& name = tracks[k].field;
        // An earlier track of the same field means the field was already written, with all its
        // elements, when that track came up.
        bool done = false;
        for (size_t m = i; m < k && !done; ++m)
            done = tracks[m].property == ClipProperty::Field && tracks[m].field == name;
        if (done) continue;
        auto [c, f] = animatedField(*target, name);
        if (!c) continue;
        float n[4] = {0, 0, 0, 0};
        // Fills in the elements no track sets, so keying color.a alone keeps the current red,
        // green and blue.
        f->getNumbers(*c, n);
        for (size_t m = k; m < end; ++m)
            if (tracks[m].property == ClipProperty::Field && tracks[m].field == name)
                n[std::clamp(tracks[m].element, 0, 3)] = tracks[m].curve.evaluate(t);
        f->setNumbers(*c, n);
    }
    // Comes last because setActive runs callbacks that may change the hierarchy, when nothing of
    // this group is left to write. An Active track on the root itself is ignored.
    if (active >= 0 && target != &root) target->setActive(active == 1);
}

// Poses the targets of the tracks from i on, looking each group's path up, group by group so
// that each transform is written once per sample.
void sampleFrom(const std::vector<ClipTrack>& tracks, size_t i, GameObject& root, float t) {
    while (i < tracks.size()) {
        unsigned rotAxes = 0;
        const size_t end = groupEnd(tracks, i, rotAxes);
        // The path is looked up just before its group is posed, so changes made by the callbacks
        // of earlier groups are taken into account.
        if (GameObject* target = groupTarget(root, tracks[i].path)) poseGroup(tracks, i, end, rotAxes, root, target, t);
        i = end;
    }
}

void findTargets(const ClipPtr& clip, GameObject& root, ClipTargets& out) {
    out.clip = clip.get();
    out.alive = clip;
    out.root = &root;
    out.epoch = Transform::hierarchyEpoch();
    out.count = 0;
    out.fits = true;
    const std::vector<ClipTrack>& tracks = clip->tracks;
    for (size_t i = 0; i < tracks.size();) {
        // Reached only if tracks remain once the cache is full. The clip is then sampled by
        // looking its paths up each time.
        if (out.count == ClipTargets::kMaxGroups) {
            out.fits = false;
            return;
        }
        ClipTargets::Group& g = out.groups[out.count++];
        g.begin = i;
        g.end = groupEnd(tracks, i, g.rotAxes);
        g.target = groupTarget(root, tracks[i].path);
        i = g.end;
    }
}

}  // namespace

void AnimationClip::sample(GameObject& root, float t) const { sampleFrom(tracks, 0, root, t); }

void sampleClip(const ClipPtr& self, GameObject& root, float t, ClipTargets& targets) {
    // The address alone cannot identify the clip, since a new one may be placed where a freed one
    // was; the expired check tells them apart. The epoch covers target pointers that a change of
    // hierarchy may have made stale.
    if (targets.clip != self.get() || targets.alive.expired() || targets.root != &root ||
        targets.epoch != Transform::hierarchyEpoch())
        findTargets(self, root, targets);
    if (!targets.fits) {
        self->sample(root, t);
        return;
    }
    const std::vector<ClipTrack>& tracks = self->tracks;
    for (size_t k = 0; k < targets.count; ++k) {
        // Turning an object on or off runs its callbacks, which may rename or reparent: the rest
        // of the groups are looked up again then.
        if (targets.epoch != Transform::hierarchyEpoch()) {
            // The borders of the groups come from the clip's tracks alone, so a new lookup of the
            // same clip gives the same groups with fresh targets, and the loop can go on at k.
            findTargets(self, root, targets);
            if (!targets.fits) return sampleFrom(tracks, targets.groups[k].begin, root, t);
        }
        const ClipTargets::Group& g = targets.groups[k];
        if (g.target) poseGroup(tracks, g.begin, g.end, g.rotAxes, root, g.target, t);
    }
}

namespace {

// Searches the whole subtree, because moving a transform carries everything below it along.
bool watchedUnder(const Transform& t) {
    if (t.watcher()) return true;
    for (const Transform* ch : t.children())
        if (watchedUnder(*ch)) return true;
    return false;
}

}  // namespace

bool clipDrivesWatched(const AnimationClip& clip, GameObject& root) {
    const std::vector<ClipTrack>& tracks = clip.tracks;
    for (size_t i = 0; i < tracks.size();) {
        unsigned rotAxes = 0;
        const size_t end = groupEnd(tracks, i, rotAxes);
        bool moves = false, fields = false;
        for (size_t k = i; k < end; ++k) {
            // Answered before the path is looked up: a clip with an Active track counts as driving
            // even if that track's target does not exist.
            if (tracks[k].property == ClipProperty::Active) return true;
            (tracks[k].property == ClipProperty::Field ? fields : moves) = true;
        }
        if (GameObject* target = groupTarget(root, tracks[i].path)) {
            // A moved transform affects watchers at any depth below it, while a changed field
            // concerns only the object that holds it, so the next test looks at the target alone.
            if (moves && watchedUnder(target->transform())) return true;
            if (fields && target->transform().watcher()) return true;
        }
        i = end;
    }
    return false;
}

std::shared_ptr<const void> loadClipAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx) {
    AssetReader in(def, ctx, "clip", {"name", "length", "wrapMode", "tracks", "events"});
    auto clip = std::make_shared<AnimationClip>();
    clip->assetName = name;
    // The asset's name is the default; a "name" in the file replaces it, and that is the name
    // Animation::play searches for.
    clip->name = name;
    in.get("name", clip->name);
    bool hasLength = in.getIn("length", clip->length, 0.0f, kMaxClipSeconds);
    in.get("wrapMode", clip->wrapMode);
    if (clip->wrapMode == WrapMode::Default) clip->wrapMode = WrapMode::Once;
    // The latest key or event time seen so far, used as the length when the file gives none.
    float lastKey = 0.0f;
    if (in.has("tracks")) {
        PathScope s(ctx, "tracks");
        JsonIn list = in.at("tracks");
        if (!list.is_array()) ctx.error("expected a list of tracks, got " + jsonKind(list));
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            PathScope item(ctx, i);
            JsonIn tj = list[i];
            AssetReader tr(tj, ctx, "track", {"path", "property", "keys", "interpolation"});
            std::string path, prop, interp = "linear";
            tr.get("path", path);
            if (!tr.get("property", prop)) {
                if (!tr.has("property")) ctx.error("a track needs \"property\" (one of: " + propertyList() + ")");
                continue;
            }
            const PropertyName* pn = nullptr;
            for (auto& p : kProperties)
                if (prop == p.name) pn = &p;
            // Not a transform property: a registered field of a component, or one element of it.
            PropertyName fieldProp{nullptr, ClipProperty::Field, 1};
            // "color.a" gives the field "color" and element 3, while a whole field has element -1,
            // which passes the range test below. "fillAmount.y" would ask for element 1 of a field
            // with one number and is refused as unknown.
            auto [fieldName, element] = splitElement(prop);
            bool fieldIsColor = false;
            // Fields can be checked only through the content's registry; without it, just the
            // names in kProperties are accepted.
            if (!pn && ctx.content()) {
                const FieldInfo* f = anyAnimatedField(ctx.content()->registry(), fieldName);
                if (f && element < f->numbers) {
                    fieldProp.count = element >= 0 ? 1 : f->numbers;
                    // Only the whole colour may be written in colour notation.
                    fieldIsColor = f->isColor && element < 0;
                    pn = &fieldProp;
                }
            }
            if (!pn) {
                PathScope ps(ctx, "property");
                ctx.error("unknown property '" + prop + "' (expected one of: " + propertyList() + ")");
                continue;
            }
            tr.get("interpolation", interp);
            if (interp != "linear" && interp != "smooth" && interp != "step") {
                PathScope ps(ctx, "interpolation");
                ctx.error("expected \"linear\", \"smooth\" or \"step\", got \"" + interp + "\"");
            }
            // Linear keys from 1 at 0 s to 0 at 1 s would pass the 0.5 threshold half way and
            // switch the object off too early; a step holds the value until the next key.
            if (pn->first == ClipProperty::Active) interp = "step";
            // The list must not be empty, as keys[0] is looked at next to tell the two key forms
            // apart.
            if (!tj.is_object() || !tj.contains("keys") || !tj["keys"].is_array() || tj["keys"].empty()) {
                ctx.error("a track needs \"keys\": a list of [time, value]");
                continue;
            }
            PathScope ks(ctx, "keys");
            JsonIn keys = tj["keys"];
            const bool isColor = fieldIsColor;
            // A scalar track may carry full Hermite keys.
            if (pn->count == 1 && keys[0].is_array() && keys[0].size() == 4) {
                // The size of the first key chooses this form for the whole list. Such keys carry
                // their own tangents, so "interpolation" has no effect on them. A whole one-number
                // field has element -1, which becomes 0 here.
                ClipTrack t{path, pn->first, {}, pn->first == ClipProperty::Field ? fieldName : "", std::max(element, 0)};
                std::string err;
                if (!parseCurve(keys, t.curve, err)) ctx.error(err);
                else {
                    lastKey = std::max(lastKey, t.curve.endTime());
                    clip->tracks.push_back(std::move(t));
                }
                continue;
            }
            // One key list for each component: the localPosition key [0.5, [1, 2, 3]] puts 1, 2
            // and 3 at time 0.5 into three separate lists.
            std::vector<std::vector<Keyframe>> comp(size_t(pn->count));
            bool ok = true;
            for (size_t k = 0; k < keys.size() && ok; ++k) {
                JsonIn key = keys[k];
                PathScope kp(ctx, k);
                float v[4] = {0, 0, 0, 0};
                std::string err;
                float t = 0.0f;
                if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !finiteFloat(key[0], t) || t < 0 ||
                    t > kMaxClipSeconds) {
                    ctx.error("expected a key [time, value] with a time from 0 to " +
                              AssetReader::number(kMaxClipSeconds) + " seconds");
                    ok = false;
                    break;
                }
                if (!readKeyValue(key[1], pn->count, isColor, v, err)) {
                    ctx.error(err);
                    ok = false;
                    break;
                }
                lastKey = std::max(lastKey, t);
                for (int c = 0; c < pn->count; ++c) comp[size_t(c)].push_back({t, v[c], 0, 0});
            }
            // One bad key drops the whole track, and the keys after it are not looked at.
            if (!ok) continue;
            for (int c = 0; c < pn->count; ++c) {
                AnimationCurve curve;
                if (interp == "linear") {
                    std::vector<glm::vec2> pts;
                    for (auto& k : comp[size_t(c)]) pts.emplace_back(k.time, k.value);
                    curve = AnimationCurve::piecewiseLinear(std::move(pts));
                } else {
                    // An infinite tangent makes the curve hold each value until the next key; a
                    // zero tangent makes it level at each key, so the value eases in and out.
                    float tangent = interp == "step" ? INFINITY : 0.0f;
                    for (auto& k : comp[size_t(c)]) k.inTangent = k.outTangent = tangent;
                    curve = AnimationCurve(comp[size_t(c)]);
                }
                // A whole four-number colour gives elements 0 to 3 in turn, while "color.a" gives
                // a single curve that keeps element 3. Transform properties count up from their
                // first axis instead.
                if (pn->first == ClipProperty::Field)
                    clip->tracks.push_back({path, ClipProperty::Field, std::move(curve), fieldName, element >= 0 ? element : c});
                else
                    clip->tracks.push_back({path, ClipProperty(int(pn->first) + c), std::move(curve), "", 0});
            }
        }
        // Brings the tracks of a path together for groupEnd. The sort is stable, so if two tracks
        // set the same value, the later one in the file still comes later and its value is the one
        // written.
        std::stable_sort(clip->tracks.begin(), clip->tracks.end(),
                         [](const ClipTrack& a, const ClipTrack& b) { return a.path < b.path; });
    }
    if (in.has("events")) {
        PathScope s(ctx, "events");
        JsonIn list = in.at("events");
        if (!list.is_array()) ctx.error("expected a list of events, got " + jsonKind(list));
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            PathScope item(ctx, i);
            AssetReader er(list[i], ctx, "event", {"time", "op", "arg"});
            ClipEvent e;
            er.getIn("time", e.time, 0.0f, kMaxClipSeconds);
            if (!er.get("op", e.op) || e.op.empty()) {
                if (!er.has("op")) ctx.error("an event needs \"op\", the operation it calls");
                continue;
            }
            if (er.has("arg")) {
                JsonIn a = er.at("arg");
                if (a.is_boolean()) e.arg = a.get<bool>();
                else if (a.is_number()) {
                    int i = 0;
                    float f = 0.0f;
                    std::string err;
                    // 3 stays an int and 3.5 becomes a float; an integer the int reader refuses is
                    // tried as a float before it is reported.
                    if (a.is_number_integer() && FieldCodec<int>::read(a, i, ctx, err)) e.arg = i;
                    else if (finiteFloat(a, f)) e.arg = f;
                    else {
                        PathScope ap(ctx, "arg");
                        ctx.error("expected a finite number, got " + a.dump());
                    }
                }
                else if (a.is_string()) e.arg = a.get<std::string>();
                else {
                    PathScope ap(ctx, "arg");
                    ctx.error("expected a boolean, number or string, got " + jsonKind(a));
                }
            }
            // This asks only whether some type has the operation. Whether the playing object has
            // it is checked by checkClipEvents, once that object is known.
            if (ctx.content() && !anyTypeHasOp(ctx.content()->registry(), e.op)) {
                PathScope op(ctx, "op");
                ctx.error("unknown operation '" + e.op + "': no registered component type has it");
                continue;
            }
            // An event after the last key lengthens a clip that has no "length": keys up to 1 s
            // and an event at 1.2 s give 1.2 s.
            lastKey = std::max(lastKey, e.time);
            clip->events.push_back(std::move(e));
        }
        // Events that fall into the same step of a Once clip then fire in time order, and those
        // with equal times in the order of the file.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    // Has to wait until tracks and events are both read, as either may hold the latest time.
    if (!hasLength) clip->length = lastKey;
    // Zero is allowed because playback treats it as a single pose at time 0 and never divides by
    // it.
    if (clip->length > 0.0f && clip->length < kMinClipSeconds)
        ctx.error("a clip lasts at least " + AssetReader::number(kMinClipSeconds) + " s (or 0), got " +
                  AssetReader::number(clip->length));
    if (!in.ok()) return nullptr;
    return clip;
}

void checkClipEvents(const AnimationClip& clip, GameObject& object, LoadContext& ctx) {
    for (auto& e : clip.events) {
        // Uses the same search as ClipPlayback::step, so the receiver checked here is found by the
        // same rule when the event fires.
        Component* c = findOpReceiver(object, e.op);
        if (!c) {
            ctx.error("clip '" + clip.name + "' calls '" + e.op + "' at " + std::to_string(e.time) + " s, but no component of '" +
                      object.name() + "' has that operation");
            continue;
        }
        if (std::string why; !argumentFits(*c->typeInfo()->findOp(e.op), e.arg, why))
            ctx.error("clip '" + clip.name + "' at " + std::to_string(e.time) + " s: " + why + " (" + c->typeName() +
                      " of '" + object.name() + "')");
    }
}

// --- playback ---

float ClipPlayback::localTimeAt(double t) const {
    const float L = clip ? clip->length : 0.0f;
    if (L <= 0.0f) return 0.0f;
    switch (wrap) {
        // The time itself is not folded, only this result: 5 s into a 2 s loop gives 1, and
        // exactly 4 s gives 0, the start of the next round.
        case WrapMode::Loop: return float(std::fmod(t, double(L)));
        case WrapMode::PingPong: {
            // One period is there and back. In a 2 s clip, 3 s is on the way back and gives 4 - 3
            // = 1, while 5 s is on the next way out and gives 1 as well.
            double m = std::fmod(t, 2.0 * L);
            return float(m <= L ? m : 2.0 * L - m);
        }
        default: return float(std::min(t, double(L)));
    }
}

float ClipPlayback::normalizedTime() const {
    const float L = clip ? clip->length : 0.0f;
    // Not folded for loops: 5 s into a 2 s clip is 2.5. Without a clip or a length it is 1, so
    // exit times up to 1 are met at once.
    return L > 0 ? float(time / L) : 1.0f;
}

// The answer counts total time, like time itself, and not the place within a round, so the system
// can compare it directly with pendingTime. Infinity means nothing is due, and the player sleeps
// until it is seen.
double ClipPlayback::nextDue() const {
    if (!clip || finished) return INFINITY;
    const double L = clip->length, eps = 1e-5;
    const bool once = wrap == WrapMode::Once || wrap == WrapMode::ClampForever || L <= 0.0;
    // Only Once has an end that must be stepped, since reaching it sets finished and stops the
    // player. A clamped clip just stays at its end.
    double due = wrap == WrapMode::Once ? L : INFINITY;
    if (once) {
        for (auto& e : clip->events)
            if (double(e.time) > time + eps) due = std::min(due, double(e.time));
        return due;
    }
    // The next wrap or two hold the next event, if the clip has any.
    const long k0 = long(std::floor(std::max(0.0, time) / L));
    for (long k = k0; k <= k0 + 2; ++k)
        for (auto& e : clip->events) {
            const double local = (wrap == WrapMode::PingPong && (k & 1)) ? L - double(e.time) : double(e.time);
            if (double(k) * L + local > time + eps) due = std::min(due, double(k) * L + local);
        }
    return due;
}

void ClipPlayback::step(double dt, GameObject& root, World& world, bool pose) {
    if (!clip || finished) return;
    const double L = clip->length;
    const double eps = 1e-5;  // frame times are floats: allow their rounding
    const double t0 = time;
    const bool first = fresh;
    // The first step after a restart adds no time, so time 0 gets its own pose and its events,
    // however long the frame was.
    if (!fresh) time += dt * double(speed);
    fresh = false;
    const bool once = wrap == WrapMode::Once || wrap == WrapMode::ClampForever || L <= 0.0;
    if (once && time > L) time = L;
    // With an event at 0.5, a step from 0.48 to 0.5 fires it. The next step starts at 0.5, and the
    // event is not later than 0.5 plus eps, so it does not fire twice.
    const double t1 = time;

    // Events whose moment lies in (t0, t1], or [0, t1] on the first step.
    auto due = [&](double at) { return (first ? at >= -eps : at > t0 + eps) && at <= t1 + eps; };
    if (!clip->events.empty()) {
        // A step fires a few events at most: those are gathered on the stack, the rest (a fast
        // loop wrapping many times) in a list.
        constexpr size_t kInline = 16;
        const ClipEvent* inlineFire[kInline];
        size_t inlineCount = 0;
        std::vector<const ClipEvent*> moreFire;
        auto fire = [&](const ClipEvent* e) {
            if (inlineCount < kInline) inlineFire[inlineCount++] = e;
            else moreFire.push_back(e);
        };
        if (once) {
            for (auto& e : clip->events)
                if (due(double(e.time))) fire(&e);
        } else {
            // k numbers the rounds the step touches. In a 2 s loop stepped from 1.9 to 2.1, k goes
            // from 0 to 1, and an event at 0.05 fires as 2.05 in round 1.
            long k0 = long(std::floor(std::max(0.0, t0) / L)), k1 = long(std::floor((t1 + eps) / L));
            // A very short loop played fast wraps many times in one step: its events fire for
            // the last few wraps only, rather than the step taking forever.
            k0 = std::max(k0, k1 - 64);
            for (long k = k0; k <= k1; ++k)
                for (auto& e : clip->events) {
                    // Odd rounds of PingPong run backwards, so an event at 0.5 in a 2 s clip is
                    // met 1.5 s into the way back.
                    double local = (wrap == WrapMode::PingPong && (k & 1)) ? L - double(e.time) : double(e.time);
                    if (due(double(k) * L + local)) fire(&e);
                }
        }
        // Keep the clip alive while its events run (an event may stop or replace it).
        ClipPtr keep = clip;
        auto call = [&](const ClipEvent* e) {
            if (Component* c = findOpReceiver(root, e->op)) world.callOp(*c, e->op, e->arg);
            else Log::error("clip '" + keep->name + "': no component of '" + root.name() + "' has operation '" + e->op + "'");
        };
        // Calls start only after all due events are gathered, as an event may restart the playback
        // or change its clip. The gathered pointers lead into the clip that keep holds.
        for (size_t i = 0; i < inlineCount; ++i) call(inlineFire[i]);
        for (const ClipEvent* e : moreFire) call(e);
        // An event has put another clip in place: its own first step will pose it, and the end
        // test below is not meant for it.
        if (clip != keep) return;
    }
    // Posing comes after the events and reads the time again, so a rewind made by an event shows
    // in this frame. Without pose, time and events have still moved on.
    if (pose) sampleClip(clip, root, localTime(), targets);
    // Tested after posing, and with time cut to L above, so the last posed step leaves the targets
    // at the clip's end before finished stops further steps.
    if (wrap == WrapMode::Once && time >= L - eps && !first) finished = true;
    // A clip without length is over after its first step, which has fired the events at 0 and set
    // its single pose if posing was asked for.
    if (wrap == WrapMode::Once && L <= 0.0) finished = true;
}

}  // namespace sr
