/*
 * Converts authored JSON to typed field values and back. A read tests the JSON kind before
 * fetching the value, so a mismatch comes back as false with a message in err instead of an
 * exception from the library. Floats, vectors, angles and colours all pass through finiteFloat and
 * share its range rule. An object reference is not looked up by its read, which hands the
 * LoadContext a callback that stores the target in the field.
 */
#include "engine/data/field_codec.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace sr {

bool FieldCodec<bool>::read(JsonIn j, bool& v, LoadContext&, std::string& err) {
    // Only true and false pass: 0 and 1 are refused, not converted.
    if (!j.is_boolean()) return err = "expected a boolean, got " + jsonKind(j), false;
    v = j.get<bool>();
    return true;
}

bool FieldCodec<int>::read(JsonIn j, int& v, LoadContext&, std::string& err) {
    const char* range = "expected an integer from -2147483648 to 2147483647, got ";
    // Unsigned first: 2^64 - 1 read as a signed number would be -1.
    if (j.is_number_unsigned()) {
        // Compared as 64-bit before narrowing, so 2147483648 is refused instead of wrapping to a
        // negative int.
        auto x = j.get<uint64_t>();
        if (x > uint64_t(INT32_MAX)) return err = range + j.dump(), false;
        return v = int(x), true;
    }
    // Also true of unsigned numbers, but those have returned above; what arrives here is stored as
    // signed, such as -5.
    if (j.is_number_integer()) {
        auto x = j.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) return err = range + j.dump(), false;
        return v = int(x), true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // A whole float is accepted: 3.0 gives 3. The bounds are tested before the cast, because
        // converting an out-of-range double to int is undefined. 3e9 gets the range message below,
        // while 2.5 falls through to "expected an integer, got a number".
        if (d == std::floor(d) && d >= double(INT32_MIN) && d <= double(INT32_MAX)) return v = int(d), true;
        if (d == std::floor(d)) return err = range + j.dump(), false;
    }
    return err = "expected an integer, got " + jsonKind(j), false;
}

// The caller must have checked is_number, since get throws on a string. Reading as double lets the
// range be tested before narrowing: 1e39 is refused here, where a float would have no room for it.
// On false, out is untouched.
bool finiteFloat(JsonIn j, float& out) {
    double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}

bool FieldCodec<float>::read(JsonIn j, float& v, LoadContext&, std::string& err) {
    if (!j.is_number()) return err = "expected a number, got " + jsonKind(j), false;
    if (!finiteFloat(j, v)) return err = "expected a finite number (at most 3.4e38 either way), got " + j.dump(), false;
    return true;
}

bool FieldCodec<std::string>::read(JsonIn j, std::string& v, LoadContext&, std::string& err) {
    if (!j.is_string()) return err = "expected a string, got " + jsonKind(j), false;
    v = j.get<std::string>();
    return true;
}

namespace {
// Needs room for n consecutive floats at out; the vector codecs pass the address of x and rely on
// the components lying side by side. Elements are stored as they are read, so a failure at element
// 2 leaves 0 and 1 already overwritten.
bool readFloats(JsonIn j, int n, float* out, std::string& err, const char* what) {
    if (!j.is_array() || j.size() != size_t(n))
        return err = std::string("expected ") + what + " (an array of " + std::to_string(n) +
                     " numbers), got " + jsonKind(j),
               false;
    for (int i = 0; i < n; ++i) {
        if (!j[size_t(i)].is_number())
            return err = std::string("expected ") + what + ": element " + std::to_string(i) + " is " +
                         jsonKind(j[size_t(i)]),
                   false;
        if (!finiteFloat(j[size_t(i)], out[i]))
            return err = std::string("expected ") + what + ": element " + std::to_string(i) +
                         " is not a finite number (at most 3.4e38 either way)",
                   false;
    }
    return true;
}
}  // namespace

bool FieldCodec<glm::vec2>::read(JsonIn j, glm::vec2& v, LoadContext&, std::string& err) {
    return readFloats(j, 2, &v.x, err, "vec2");
}
bool FieldCodec<glm::vec3>::read(JsonIn j, glm::vec3& v, LoadContext&, std::string& err) {
    return readFloats(j, 3, &v.x, err, "vec3");
}
bool FieldCodec<glm::vec4>::read(JsonIn j, glm::vec4& v, LoadContext&, std::string& err) {
    return readFloats(j, 4, &v.x, err, "vec4");
}

bool FieldCodec<glm::quat>::read(JsonIn j, glm::quat& v, LoadContext&, std::string& err) {
    // Read into a local, so a bad element leaves the rotation as it was.
    glm::vec3 e;
    if (!readFloats(j, 3, &e.x, err, "euler angles in degrees")) return false;
    v = quatFromEulerDegrees(e);
    return true;
}
void FieldCodec<glm::quat>::write(const glm::quat& v, JsonOut j) {
    glm::vec3 e = eulerDegreesFromQuat(v);
    j.setFloats(&e.x, 3);
}

bool parseColor(JsonIn j, glm::vec4& out, std::string& err) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The lengths count the '#', so "#FFF" is refused. Checking every digit first also means
        // stoi below cannot throw.
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9) &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            // The offset counts from the '#', giving pairs at 1, 3, 5 and 7: "#FF8000" becomes (1,
            // 128/255, 0) with alpha 1.
            auto byte = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
            out = glm::vec4(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
            return true;
        }
        err = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"";
        return false;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Starting from ones gives a three-element array alpha 1. Values are not clamped, so 2.0
        // stays 2.0.
        glm::vec4 c(1.0f);
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return err = "expected a colour: element " + std::to_string(i) + " is " + jsonKind(j[i]), false;
            if (!finiteFloat(j[i], c[int(i)]))
                return err = "expected a colour: element " + std::to_string(i) + " is not a finite number", false;
        }
        out = c;
        return true;
    }
    err = "expected a colour ([r, g, b, a] in 0..1 or \"#RRGGBB\"), got " + jsonKind(j);
    return false;
}

bool FieldCodec<Color>::read(JsonIn j, Color& v, LoadContext&, std::string& err) {
    glm::vec4 c;
    if (!parseColor(j, c, err)) return false;
    v = Color(c);
    return true;
}

// Matching is case-sensitive and the first match wins. The enum codec casts the index straight to
// the enum, so names must follow value order from 0.
int readEnumName(JsonIn j, const char* const* names, size_t count, const std::string& expected, std::string& err) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        for (size_t i = 0; i < count; ++i)
            if (s == names[i]) return int(i);
        err = "expected " + expected + ", got \"" + s + "\"";
        return -1;
    }
    err = "expected " + expected + ", got " + jsonKind(j);
    return -1;
}

bool FieldCodec<Handle<GameObject>>::read(JsonIn j, Handle<GameObject>& v, LoadContext& ctx, std::string& err) {
    if (j.is_null()) return v = nullptr, true;
    if (!j.is_string()) return err = "expected an object path, got " + jsonKind(j), false;
    // The callback writes through this address, so the field must stay where it is until that has
    // run. The vector codec sizes its list before reading elements for this to hold.
    Handle<GameObject>* slot = &v;
    ctx.addReference(j.get<std::string>(), [slot](GameObject* target, std::string&) {
        *slot = Handle<GameObject>(target);
        return true;
    });
    return true;
}

void FieldCodec<Handle<GameObject>>::write(const Handle<GameObject>& v, JsonOut j) {
    if (v) j = v->name();
    else j = nullptr;
}

std::string missingComponentError(const LoadContext& ctx, std::type_index type, const std::string& path,
                                  const GameObject& target) {
    // Without a world, or for an unregistered type, the message falls back to "component of the
    // expected type".
    const TypeInfo* ti = ctx.world() ? ctx.world()->registry().find(type) : nullptr;
    return "reference '" + path + "': object '" + target.name() + "' has no " +
           (ti ? ti->name : std::string("component of the expected type"));
}

void FieldCodec<PrefabRef>::write(const PrefabRef& v, JsonOut j) {
    if (v) j = v->name();
    else j = nullptr;
}

}  // namespace sr
