/*
 * Evaluates float curves and colour gradients over time and converts both to and from JSON. Each
 * holds keys sorted by time, an order the constructors and addKey establish and evaluate relies
 * on. Outside the key range both hold the nearest end value; between keys a curve follows a cubic
 * shaped by tangents, while a gradient blends linearly. The readers build a complete value before
 * assigning it, so bad input leaves the target unchanged.
 */
#include "engine/data/curve.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/data/field_codec.h"

namespace sr {

// The stable sort keeps keys of equal time in the order given, which lets two keys make a jump.
// With (0, 0), (1, 0), (1, 5), (2, 5), values before time 1 come from the first pair, and
// evaluate(1) gives 5.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

// With both tangents equal to the slope, the cubic in evaluate becomes a straight line. Equal
// times would divide by zero, so they get slope 0.
AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

// Flat tangents make the curve start and stop gently: from 0 to 1, a quarter of the way along
// gives 0.15625 instead of 0.25.
AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::constant(float v) { return AnimationCurve({{0, v, 0, 0}}); }

// Sorting comes first because each slope is taken between neighbours. Points (0, 0), (1, 2), (3,
// 2) have segment slopes 2 and 0, so the middle key gets inTangent 2 and outTangent 0, which keeps
// both segments straight with a corner between them.
AnimationCurve AnimationCurve::piecewiseLinear(std::vector<glm::vec2> pts) {
    std::stable_sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x; });
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < pts.size(); ++i) {
        auto slope = [&](size_t a, size_t b) {
            float dt = pts[b].x - pts[a].x;
            return dt != 0 ? (pts[b].y - pts[a].y) / dt : 0.0f;
        };
        Keyframe k{pts[i].x, pts[i].y, 0, 0};
        if (i > 0) k.inTangent = slope(i - 1, i);
        if (i + 1 < pts.size()) k.outTangent = slope(i, i + 1);
        // The end keys have a neighbour on one side only and copy that side's slope to the other.
        // A single point keeps 0 for both.
        if (i == 0) k.inTangent = k.outTangent;
        if (i + 1 == pts.size()) k.outTangent = k.inTangent;
        keys.push_back(k);
    }
    return AnimationCurve(std::move(keys));
}

// Inserts after any keys of the same time, matching the order the constructor's stable sort would
// give.
void AnimationCurve::addKey(const Keyframe& k) {
    auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                               [](float t, const Keyframe& key) { return t < key.time; });
    keys_.insert(it, k);
}

float AnimationCurve::evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // Finds the first key strictly later than t. With t strictly between the end times it is
    // neither the first key nor end(), so the key before it exists.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& key) { return x < key.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    const float dt = k1.time - k0.time;
    if (dt <= 0.0f) return k1.value;
    // A non-finite tangent on either side of the segment makes a step: the earlier value holds
    // until the next key's time.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    const float s = (t - k0.time) / dt, s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights. Tangents are slopes per unit of time, so they are scaled by dt to fit
    // s, which runs from 0 to 1. For keys (0, 0) and (2, 4) with slope 2, t = 0.5 gives s = 0.25
    // and 0.5625 + 0.625 - 0.1875 = 1, on the line.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

bool parseCurve(const json& j, AnimationCurve& out, std::string& err) {
    if (j.is_string()) {
        std::string n = j.get<std::string>();
        if (n == "linear") return out = AnimationCurve::linear(), true;
        if (n == "easeInOut") return out = AnimationCurve::easeInOut(), true;
        if (n == "constant") return out = AnimationCurve::constant(1.0f), true;
        return err = "unknown curve preset \"" + n + "\" (expected linear, easeInOut, constant, or a list of keys)", false;
    }
    if (!j.is_array()) return err = "expected a curve preset name or a list of keys, got " + jsonKind(j), false;
    // Keys given as [t, v] alone make straight segments; any key with tangents keeps its own.
    bool allPlain = true;
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        const json& k = j[i];
        Keyframe kf;
        auto num = [&](const json& x, float& dst) {
            // A number beyond a float would become infinite and poison every evaluation.
            return x.is_number() && finiteFloat(x, dst);
        };
        bool ok = false;
        if (k.is_array() && (k.size() == 2 || k.size() == 4)) {
            ok = num(k[0], kf.time) && num(k[1], kf.value);
            if (k.size() == 4) {
                allPlain = false;
                ok = ok && num(k[2], kf.inTangent) && num(k[3], kf.outTangent);
            }
        } else if (k.is_object()) {
            // The contains checks must come first: on a const object, operator[] requires the key
            // to exist.
            ok = k.contains("t") && k.contains("v") && num(k["t"], kf.time) && num(k["v"], kf.value);
            if (k.contains("in") || k.contains("out")) allPlain = false;
            if (k.contains("in")) ok = ok && num(k["in"], kf.inTangent);
            if (k.contains("out")) ok = ok && num(k["out"], kf.outTangent);
            // An unknown member fails the key, so a misspelt tangent name is reported rather than
            // ignored.
            for (auto& [key, x] : k.items())
                if (key != "t" && key != "v" && key != "in" && key != "out") ok = false;
        }
        if (!ok)
            return err = "key " + std::to_string(i) + ": expected [t, v], [t, v, in, out] or {\"t\", \"v\", \"in\", \"out\"}", false;
        keys.push_back(kf);
    }
    // Slopes are derived only if no key gave a tangent; otherwise plain keys in the same list keep
    // Keyframe's initial tangents. An empty list also lands here and makes a curve that evaluates
    // to 0.
    if (allPlain) {
        std::vector<glm::vec2> pts;
        for (auto& k : keys) pts.emplace_back(k.time, k.value);
        out = AnimationCurve::piecewiseLinear(std::move(pts));
    } else {
        out = AnimationCurve(std::move(keys));
    }
    return true;
}

bool FieldCodec<AnimationCurve>::read(const json& j, AnimationCurve& v, LoadContext&, std::string& err) {
    return parseCurve(j, v, err);
}

// Writes the four-number form, so tangents survive a round trip; presets and plain points come
// back as explicit keys.
void FieldCodec<AnimationCurve>::write(const AnimationCurve& v, json& j) {
    j = json::array();
    for (auto& k : v.keys()) j.push_back({k.time, k.value, k.inTangent, k.outTangent});
}

Gradient::Gradient(std::vector<Key> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// With no keys the result is opaque white, so multiplying by it changes nothing.
glm::vec4 Gradient::evaluate(float t) const {
    if (keys_.empty()) return glm::vec4(1.0f);
    if (t <= keys_.front().time) return keys_.front().color;
    if (t >= keys_.back().time) return keys_.back().color;
    // Takes the first key at or after t, so where two keys share an inner time the earlier colour
    // wins, unlike AnimationCurve. For keys at 0 and 4, t = 1 mixes in a quarter of the second
    // colour.
    for (size_t i = 1; i < keys_.size(); ++i)
        if (t <= keys_[i].time) {
            float dt = keys_[i].time - keys_[i - 1].time;
            float s = dt > 0 ? (t - keys_[i - 1].time) / dt : 1.0f;
            return glm::mix(keys_[i - 1].color, keys_[i].color, s);
        }
    return keys_.back().color;
}

bool FieldCodec<Gradient>::read(const json& j, Gradient& v, LoadContext&, std::string& err) {
    if (!j.is_array()) return err = "expected a list of [time, colour], got " + jsonKind(j), false;
    std::vector<Gradient::Key> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        const json& k = j[i];
        Gradient::Key key;
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !finiteFloat(k[0], key.time))
            return err = "key " + std::to_string(i) + ": expected [time, colour] with a finite time", false;
        std::string e;
        // The index is the position in the JSON list, before the constructor sorts the keys.
        if (!parseColor(k[1], key.color, e)) return err = "key " + std::to_string(i) + ": " + e, false;
        keys.push_back(key);
    }
    v = Gradient(std::move(keys));
    return true;
}

void FieldCodec<Gradient>::write(const Gradient& v, json& j) {
    j = json::array();
    // Each key becomes a nested [time, [r, g, b, a]], alpha included.
    for (auto& k : v.keys()) j.push_back({k.time, {k.color.r, k.color.g, k.color.b, k.color.a}});
}

}  // namespace sr
