#pragma once
// How each authored field type is read from and written to JSON. Add a specialisation of
// FieldCodec<T> to make a new type usable as a field:
//
//   template <> struct FieldCodec<Thing> {
//       static std::string name();                                   // "thing", for errors
//       static bool read(JsonIn j, Thing& v, LoadContext& ctx, std::string& err);
//       static void write(const Thing& v, JsonOut j);
//   };
//
// Codecs see JSON through JsonIn/JsonOut (json_view.h), so this header and the component code
// that uses it never include the JSON library. A codec written against `const json&` and
// `json&` still works: the views convert both ways (its .cpp then includes the library).

#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/layer_mask.h"
#include "engine/core/prefab.h"
#include "engine/data/field_codec_fwd.h"
#include "engine/data/json_view.h"
#include "engine/data/load_context.h"

namespace sr {

template <>
struct FieldCodec<bool> {
    static std::string name() { return "bool"; }
    static bool read(JsonIn j, bool& v, LoadContext&, std::string& err);
    static void write(const bool& v, JsonOut j) { j = v; }
};

template <>
struct FieldCodec<int> {
    static std::string name() { return "int"; }
    static bool read(JsonIn j, int& v, LoadContext&, std::string& err);
    static void write(const int& v, JsonOut j) { j = v; }
};

// A JSON number that a float holds without becoming infinite.
bool finiteFloat(JsonIn j, float& out);

template <>
struct FieldCodec<float> {
    static std::string name() { return "float"; }
    static bool read(JsonIn j, float& v, LoadContext&, std::string& err);
    static void write(const float& v, JsonOut j) { j = v; }
};

template <>
struct FieldCodec<std::string> {
    static std::string name() { return "string"; }
    static bool read(JsonIn j, std::string& v, LoadContext&, std::string& err);
    static void write(const std::string& v, JsonOut j) { j = v; }
};

template <>
struct FieldCodec<glm::vec2> {
    static std::string name() { return "vec2"; }
    static bool read(JsonIn j, glm::vec2& v, LoadContext&, std::string& err);
    static void write(const glm::vec2& v, JsonOut j) { j.setFloats(&v.x, 2); }
};

template <>
struct FieldCodec<glm::vec3> {
    static std::string name() { return "vec3"; }
    static bool read(JsonIn j, glm::vec3& v, LoadContext&, std::string& err);
    static void write(const glm::vec3& v, JsonOut j) { j.setFloats(&v.x, 3); }
};

template <>
struct FieldCodec<glm::vec4> {
    static std::string name() { return "vec4"; }
    static bool read(JsonIn j, glm::vec4& v, LoadContext&, std::string& err);
    static void write(const glm::vec4& v, JsonOut j) { j.setFloats(&v.x, 4); }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
    static std::string name() { return "rotation (euler degrees)"; }
    static bool read(JsonIn j, glm::quat& v, LoadContext&, std::string& err);
    static void write(const glm::quat& v, JsonOut j);
};

// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
bool parseColor(JsonIn j, glm::vec4& out, std::string& err);

template <>
struct FieldCodec<Color> {
    static std::string name() { return "colour"; }
    static bool read(JsonIn j, Color& v, LoadContext&, std::string& err);
    static void write(const Color& v, JsonOut j) { j.setFloats(&v.x, 4); }
};

// Layer masks, templates and assets are looked up in the content: content.cpp reads them.
template <>
struct FieldCodec<LayerMask> {
    static std::string name() { return "layer mask (list of layer names)"; }
    static bool read(JsonIn j, LayerMask& v, LoadContext& ctx, std::string& err);
    static void write(const LayerMask& v, JsonOut j) { j = v.bits; }
};

// The index of `names` that `j` spells, or -1 with `err` saying what was expected.
int readEnumName(JsonIn j, const char* const* names, size_t count, const std::string& expected, std::string& err);

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string name() {
        std::string s = "one of";
        for (auto* n : EnumNames<E>::names) s += std::string(" \"") + n + "\"";
        return s;
    }
    static bool read(JsonIn j, E& v, LoadContext&, std::string& err) {
        int i = readEnumName(j, std::data(EnumNames<E>::names), std::size(EnumNames<E>::names), name(), err);
        if (i < 0) return false;
        v = E(i);
        return true;
    }
    static void write(const E& v, JsonOut j) { j = EnumNames<E>::names[size_t(v)]; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string name() { return "list of " + FieldCodec<T>::name(); }
    static bool read(JsonIn j, std::vector<T>& v, LoadContext& ctx, std::string& err) {
        if (!j.is_array()) return err = "expected a list, got " + jsonKind(j), false;
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string e;
            if (!FieldCodec<T>::read(j[i], v[i], ctx, e)) return err = "element " + std::to_string(i) + ": " + e, false;
        }
        return true;
    }
    static void write(const std::vector<T>& v, JsonOut j) {
        j.setArray();
        for (auto& x : v) FieldCodec<T>::write(x, j.append());
    }
};

// A reference to an object in the same scene: a path ("/Root/Child", or relative to the template
// instance or top-level object the field belongs to; "." is that object itself). Null for none.
template <>
struct FieldCodec<Handle<GameObject>> {
    static std::string name() { return "object reference (path)"; }
    static bool read(JsonIn j, Handle<GameObject>& v, LoadContext& ctx, std::string& err);
    static void write(const Handle<GameObject>& v, JsonOut j);
};

// "reference 'PATH': object 'NAME' has no TYPE", naming the type as registered.
std::string missingComponentError(const LoadContext& ctx, std::type_index type, const std::string& path,
                                  const GameObject& target);

// A reference to a component: the path of its object; the first component of the field's type
// on that object is taken.
template <class T>
struct FieldCodec<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string name() { return "component reference (object path)"; }
    static bool read(JsonIn j, Handle<T>& v, LoadContext& ctx, std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        if (!j.is_string()) return err = "expected an object path, got " + jsonKind(j), false;
        Handle<T>* slot = &v;
        std::string path = j.get<std::string>();
        ctx.addReference(path, [slot, path, &ctx](GameObject* target, std::string& e) {
            T* c = target->getComponent<T>();
            if (!c) return e = missingComponentError(ctx, typeid(T), path, *target), false;
            *slot = Handle<T>(c);
            return true;
        });
        return true;
    }
    static void write(const Handle<T>& v, JsonOut j) {
        if (v) j = v->gameObject().name();
        else j = nullptr;
    }
};

// A template, by name ("cube", "tiles/straight").
template <>
struct FieldCodec<PrefabRef> {
    static std::string name() { return "template name"; }
    static bool read(JsonIn j, PrefabRef& v, LoadContext& ctx, std::string& err);
    static void write(const PrefabRef& v, JsonOut j);
};

// The asset of `kind` a field names or defines inline; null with `err` when it will not do.
std::shared_ptr<const void> readAssetRef(const char* kind, JsonIn j, LoadContext& ctx, std::string& err);

// A named asset of a kind registered with the content (material, clip, sound...): T declares
// `static constexpr const char* kAssetKind`.
template <class T>
struct FieldCodec<std::shared_ptr<const T>, std::void_t<decltype(T::kAssetKind)>> {
    static std::string name() { return std::string(T::kAssetKind) + " name"; }
    static bool read(JsonIn j, std::shared_ptr<const T>& v, LoadContext& ctx, std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        auto p = readAssetRef(T::kAssetKind, j, ctx, err);
        if (!p) return false;
        v = std::static_pointer_cast<const T>(p);
        return true;
    }
    static void write(const std::shared_ptr<const T>& v, JsonOut j) {
        if (v) j = v->assetName;
        else j = nullptr;
    }
};

}  // namespace sr
