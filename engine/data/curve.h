#pragma once
// Easing curves and colour gradients.
//
// An AnimationCurve is a list of keys (time, value, in-tangent, out-tangent), evaluated as the
// common engines evaluate them: between two keys k0 and k1, with dt = t1 - t0 and s = (t - t0)/dt,
//   v(s) = h00(s) v0 + h10(s) dt m0 + h01(s) v1 + h11(s) dt m1
//   h00 = 2s^3 - 3s^2 + 1, h10 = s^3 - 2s^2 + s, h01 = -2s^3 + 3s^2, h11 = s^3 - s^2
// where m0 is k0's out-tangent and m1 is k1's in-tangent (cubic Hermite); before the first key
// and after the last the curve holds the end value. An infinite tangent makes the segment a step
// (it holds v0).
//
// In files: a preset name ("linear", "easeInOut", "constant"), or a list of keys, each
// [t, v] (tangents that make straight segments), [t, v, in, out], or {"t", "v", "in", "out"}.

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/data/field_codec_fwd.h"

namespace sr {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // From (t0, v0) to (t1, v1) in a straight line.
    static AnimationCurve linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    // Flat tangents at both ends: slow, fast, slow.
    static AnimationCurve easeInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    static AnimationCurve constant(float v);
    // Keys joined by straight segments (tangents set to the slopes on either side).
    static AnimationCurve piecewiseLinear(std::vector<glm::vec2> points);

    float evaluate(float t) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    void addKey(const Keyframe& k);
    bool empty() const { return keys_.empty(); }
    float length() const { return keys_.empty() ? 0.0f : keys_.back().time - keys_.front().time; }
    float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

private:
    std::vector<Keyframe> keys_;  // sorted by time
};

// Colour keys at times 0..1, blended linearly; empty is white.
class Gradient {
public:
    struct Key {
        float time = 0.0f;
        glm::vec4 color{1.0f};
    };
    Gradient() = default;
    explicit Gradient(std::vector<Key> keys);
    glm::vec4 evaluate(float t) const;
    bool empty() const { return keys_.empty(); }
    const std::vector<Key>& keys() const { return keys_; }

private:
    std::vector<Key> keys_;
};

// Parses a curve definition (see above); false with a message on a bad one.
bool parseCurve(const json& j, AnimationCurve& out, std::string& err);

template <>
struct FieldCodec<AnimationCurve> {
    static std::string name() { return "curve (preset name or list of keys)"; }
    static bool read(const json& j, AnimationCurve& v, LoadContext&, std::string& err);
    static void write(const AnimationCurve& v, json& j);
};

// A gradient: a list of [t, colour] pairs, e.g. [[0, "#FFFFFF"], [1, [1, 1, 1, 0]]].
template <>
struct FieldCodec<Gradient> {
    static std::string name() { return "gradient (list of [time, colour])"; }
    static bool read(const json& j, Gradient& v, LoadContext&, std::string& err);
    static void write(const Gradient& v, json& j);
};

}  // namespace sr
