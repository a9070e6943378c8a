#pragma once
// How each authored field type is read from and written to JSON. Add a specialisation of
// FieldCodec<T> to make a new type usable as a field.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/layer_mask.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/field_codec_fwd.h"
#include "engine/data/load_context.h"

namespace sr {

template <>
struct FieldCodec<bool> {
    static std::string name() { return "bool"; }
    static bool read(const json& j, bool& v, LoadContext&, std::string& err) {
        if (!j.is_boolean()) return err = "expected a boolean, got " + jsonKind(j), false;
        v = j.get<bool>();
        return true;
    }
    static void write(const bool& v, json& j) { j = v; }
};

template <>
struct FieldCodec<int> {
    static std::string name() { return "int"; }
    static bool read(const json& j, int& v, LoadContext&, std::string& err) {
        const char* range = "expected an integer from -2147483648 to 2147483647, got ";
        // Unsigned first: 2^64 - 1 read as a signed number would be -1.
        if (j.is_number_unsigned()) {
            auto x = j.get<uint64_t>();
            if (x > uint64_t(INT32_MAX)) return err = range + j.dump(), false;
            return v = int(x), true;
        }
        if (j.is_number_integer()) {
            auto x = j.get<int64_t>();
            if (x < INT32_MIN || x > INT32_MAX) return err = range + j.dump(), false;
            return v = int(x), true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            if (d == std::floor(d) && d >= double(INT32_MIN) && d <= double(INT32_MAX)) return v = int(d), true;
            if (d == std::floor(d)) return err = range + j.dump(), false;
        }
        return err = "expected an integer, got " + jsonKind(j), false;
    }
    static void write(const int& v, json& j) { j = v; }
};

// A JSON number that a float holds without becoming infinite.
inline bool finiteFloat(const json& j, float& out) {
    double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}

template <>
struct FieldCodec<float> {
    static std::string name() { return "float"; }
    static bool read(const json& j, float& v, LoadContext&, std::string& err) {
        if (!j.is_number()) return err = "expected a number, got " + jsonKind(j), false;
        if (!finiteFloat(j, v)) return err = "expected a finite number (at most 3.4e38 either way), got " + j.dump(), false;
        return true;
    }
    static void write(const float& v, json& j) { j = v; }
};

template <>
struct FieldCodec<std::string> {
    static std::string name() { return "string"; }
    static bool read(const json& j, std::string& v, LoadContext&, std::string& err) {
        if (!j.is_string()) return err = "expected a string, got " + jsonKind(j), false;
        v = j.get<std::string>();
        return true;
    }
    static void write(const std::string& v, json& j) { j = v; }
};

template <int N>
bool readFloats(const json& j, float* out, std::string& err, const char* what) {
    if (!j.is_array() || j.size() != size_t(N))
        return err = std::string("expected ") + what + " (an array of " + std::to_string(N) +
                     " numbers), got " + jsonKind(j),
               false;
    for (int i = 0; i < N; ++i) {
        if (!j[size_t(i)].is_number())
            return err = std::string("expected ") + what + ": element " + std::to_string(i) +
                         " is " + jsonKind(j[size_t(i)]),
                   false;
        if (!finiteFloat(j[size_t(i)], out[i]))
            return err = std::string("expected ") + what + ": element " + std::to_string(i) +
                         " is not a finite number (at most 3.4e38 either way)",
                   false;
    }
    return true;
}

template <>
struct FieldCodec<glm::vec2> {
    static std::string name() { return "vec2"; }
    static bool read(const json& j, glm::vec2& v, LoadContext&, std::string& err) {
        return readFloats<2>(j, &v.x, err, "vec2");
    }
    static void write(const glm::vec2& v, json& j) { j = {v.x, v.y}; }
};

template <>
struct FieldCodec<glm::vec3> {
    static std::string name() { return "vec3"; }
    static bool read(const json& j, glm::vec3& v, LoadContext&, std::string& err) {
        return readFloats<3>(j, &v.x, err, "vec3");
    }
    static void write(const glm::vec3& v, json& j) { j = {v.x, v.y, v.z}; }
};

template <>
struct FieldCodec<glm::vec4> {
    static std::string name() { return "vec4"; }
    static bool read(const json& j, glm::vec4& v, LoadContext&, std::string& err) {
        return readFloats<4>(j, &v.x, err, "vec4");
    }
    static void write(const glm::vec4& v, json& j) { j = {v.x, v.y, v.z, v.w}; }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
    static std::string name() { return "rotation (euler degrees)"; }
    static bool read(const json& j, glm::quat& v, LoadContext&, std::string& err) {
        glm::vec3 e;
        if (!readFloats<3>(j, &e.x, err, "euler angles in degrees")) return false;
        v = quatFromEulerDegrees(e);
        return true;
    }
    static void write(const glm::quat& v, json& j) {
        glm::vec3 e = eulerDegreesFromQuat(v);
        j = {e.x, e.y, e.z};
    }
};

bool parseColor(const json& j, glm::vec4& out, std::string& err);

template <>
struct FieldCodec<Color> {
    static std::string name() { return "colour"; }
    static bool read(const json& j, Color& v, LoadContext&, std::string& err) {
        glm::vec4 c;
        if (!parseColor(j, c, err)) return false;
        v = Color(c);
        return true;
    }
    static void write(const Color& v, json& j) { j = {v.x, v.y, v.z, v.w}; }
};

template <>
struct FieldCodec<LayerMask> {
    static std::string name() { return "layer mask (list of layer names)"; }
    static bool read(const json& j, LayerMask& v, LoadContext& ctx, std::string& err);
    static void write(const LayerMask& v, json& j) { j = v.bits; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string name() {
        std::string s = "one of";
        for (auto* n : EnumNames<E>::names) s += std::string(" \"") + n + "\"";
        return s;
    }
    static bool read(const json& j, E& v, LoadContext&, std::string& err) {
        if (j.is_string()) {
            int i = 0;
            for (auto* n : EnumNames<E>::names) {
                if (j.get<std::string>() == n) return v = E(i), true;
                ++i;
            }
        }
        return err = "expected " + name() + ", got " + (j.is_string() ? "\"" + j.get<std::string>() + "\"" : jsonKind(j)), false;
    }
    static void write(const E& v, json& j) { j = EnumNames<E>::names[size_t(v)]; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string name() { return "list of " + FieldCodec<T>::name(); }
    static bool read(const json& j, std::vector<T>& v, LoadContext& ctx, std::string& err) {
        if (!j.is_array()) return err = "expected a list, got " + jsonKind(j), false;
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string e;
            if (!FieldCodec<T>::read(j[i], v[i], ctx, e)) return err = "element " + std::to_string(i) + ": " + e, false;
        }
        return true;
    }
    static void write(const std::vector<T>& v, json& j) {
        j = json::array();
        for (auto& x : v) {
            json e;
            FieldCodec<T>::write(x, e);
            j.push_back(e);
        }
    }
};

// A reference to an object in the same scene: a path ("/Root/Child", or relative to the template
// instance or top-level object the field belongs to; "." is that object itself). Null for none.
template <>
struct FieldCodec<Handle<GameObject>> {
    static std::string name() { return "object reference (path)"; }
    static bool read(const json& j, Handle<GameObject>& v, LoadContext& ctx, std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        if (!j.is_string()) return err = "expected an object path, got " + jsonKind(j), false;
        Handle<GameObject>* slot = &v;
        ctx.addReference(j.get<std::string>(), [slot](GameObject* target, std::string&) {
            *slot = Handle<GameObject>(target);
            return true;
        });
        return true;
    }
    static void write(const Handle<GameObject>& v, json& j) {
        j = v ? json(v->name()) : json(nullptr);
    }
};

// A reference to a component: the path of its object; the first component of the field's type
// on that object is taken.
template <class T>
struct FieldCodec<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string name() { return "component reference (object path)"; }
    static bool read(const json& j, Handle<T>& v, LoadContext& ctx, std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        if (!j.is_string()) return err = "expected an object path, got " + jsonKind(j), false;
        Handle<T>* slot = &v;
        std::string path = j.get<std::string>();
        ctx.addReference(path, [slot, path, &ctx](GameObject* target, std::string& e) {
            T* c = target->getComponent<T>();
            if (!c) {
                const TypeInfo* ti = ctx.world() ? ctx.world()->registry().template find<T>() : nullptr;
                e = "reference '" + path + "': object '" + target->name() + "' has no " +
                    (ti ? ti->name : std::string("component of the expected type"));
                return false;
            }
            *slot = Handle<T>(c);
            return true;
        });
        return true;
    }
    static void write(const Handle<T>& v, json& j) {
        j = v ? json(v->gameObject().name()) : json(nullptr);
    }
};

// A template, by name ("cube", "tiles/straight").
template <>
struct FieldCodec<PrefabRef> {
    static std::string name() { return "template name"; }
    static bool read(const json& j, PrefabRef& v, LoadContext& ctx, std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        if (!j.is_string()) return err = "expected a template name, got " + jsonKind(j), false;
        if (!ctx.content()) return err = "templates cannot be used here", false;
        v = ctx.content()->prefab(j.get<std::string>(), &err);
        return v != nullptr;
    }
    static void write(const PrefabRef& v, json& j) { j = v ? json(v->name()) : json(nullptr); }
};

// A named asset of a kind registered with the content (material, clip, sound...): T declares
// `static constexpr const char* kAssetKind`.
template <class T>
struct FieldCodec<std::shared_ptr<const T>, std::void_t<decltype(T::kAssetKind)>> {
    static std::string name() { return std::string(T::kAssetKind) + " name"; }
    static bool read(const json& j, std::shared_ptr<const T>& v, LoadContext& ctx, std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        if (!ctx.content()) return err = "assets cannot be used here", false;
        auto p = ctx.content()->asset(T::kAssetKind, j, ctx, err);
        if (!p) return false;
        v = std::static_pointer_cast<const T>(p);
        return true;
    }
    static void write(const std::shared_ptr<const T>& v, json& j) {
        j = v ? json(v->assetName) : json(nullptr);
    }
};

}  // namespace sr
