/*
 * Fills in the registry's description of a component class through chained calls. The constructor
 * adds the type and works out how to create it and which per-frame callbacks it overrides; field()
 * and op() then wrap member pointers in functions that take a plain Component, so loading,
 * animation and events need not know the class. Changes go straight into the registry's TypeInfo,
 * with no closing call to make. Field types that animate are passed as flat arrays of floats,
 * converted by the two helpers before the class.
 */
#pragma once
// Declares a component class to the registry once: its name, execution order, fields and named
// operations.
//
//   TypeBuilder<Box>(registry, "Box")
//       .field("MoveDuration", &Box::MoveDuration)
//       .op("DestroyBox", &Box::DestroyBox);

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/component.h"
#include "engine/core/type_registry.h"
#include "engine/data/field_codec.h"

namespace sr {

// How many numbers a field type animates as (0: it does not).
template <class M>
constexpr int kAnimatedNumbers = 0;
template <>
inline constexpr int kAnimatedNumbers<float> = 1;
template <>
inline constexpr int kAnimatedNumbers<int> = 1;
template <>
inline constexpr int kAnimatedNumbers<bool> = 1;
template <>
inline constexpr int kAnimatedNumbers<glm::vec2> = 2;
template <>
inline constexpr int kAnimatedNumbers<glm::vec3> = 3;
template <>
inline constexpr int kAnimatedNumbers<glm::vec4> = 4;
// Specialisations match the exact type, so Color needs its own entry even though it converts to
// glm::vec4.
template <>
inline constexpr int kAnimatedNumbers<Color> = 4;

// Writes kAnimatedNumbers<M> floats, so `out` must have room for that many, four for a Color.
// field() uses it only for types where that count is above 0.
template <class M>
void animatedToNumbers(const M& v, float* out) {
    if constexpr (std::is_same_v<M, bool>) out[0] = v ? 1.0f : 0.0f;
    else if constexpr (std::is_arithmetic_v<M>) out[0] = float(v);
    else
        for (int i = 0; i < kAnimatedNumbers<M>; ++i) out[i] = v[i];
}

template <class M>
void animatedFromNumbers(M& v, const float* in) {
    // An animation blends through values between the keys, so a bool switches at 0.5 and an int
    // goes to the nearest whole number: 2.6 gives 3, where a plain cast would give 2.
    if constexpr (std::is_same_v<M, bool>) v = in[0] >= 0.5f;
    else if constexpr (std::is_same_v<M, int>) v = int(std::lround(in[0]));
    else if constexpr (std::is_arithmetic_v<M>) v = M(in[0]);
    else
        for (int i = 0; i < kAnimatedNumbers<M>; ++i) v[i] = in[i];
}

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeRegistry& registry, const std::string& name)
        : registry_(registry), info_(registry.add(name, std::type_index(typeid(T)))) {
        // An abstract class, or one without a default constructor, leaves `create` as it was; it
        // can still be registered to serve as a base.
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info_.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        info_.frameCallbacks = overriddenCallbacks();
    }

    // Fields and operations of the base type are found through it; it must be registered first.
    template <class Base>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<Base, T>);
        info_.base = registry_.template find<Base>();
        // The base's order is taken only while this type's own is still 0. An order(5) therefore
        // holds whether it comes before or after base(), but an order(0) counts only when it comes
        // after.
        if (info_.base && info_.executionOrder == 0) info_.executionOrder = info_.base->executionOrder;
        return *this;
    }

    TypeBuilder& order(int executionOrder) {
        info_.executionOrder = executionOrder;
        return *this;
    }

    template <class M>
    TypeBuilder& field(const std::string& name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<M>::name();
        // The member pointer is captured by value, so the function outlives this builder. The
        // static_cast is unchecked: the component passed in must be a T or derived from it.
        f.read = [member](Component& c, const json& j, LoadContext& ctx, std::string& err) {
            return FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx, err);
        };
        f.write = [member](const Component& c, json& j) {
            FieldCodec<M>::write(static_cast<const T&>(c).*member, j);
        };
        // Other types, such as strings, get no number functions and keep the default count in
        // `numbers`.
        if constexpr (kAnimatedNumbers<M> > 0) {
            f.numbers = kAnimatedNumbers<M>;
            f.isColor = std::is_same_v<M, Color>;
            f.getNumbers = [member](const Component& c, float* out) {
                animatedToNumbers(static_cast<const T&>(c).*member, out);
            };
            f.setNumbers = [member](Component& c, const float* in) {
                animatedFromNumbers(static_cast<T&>(c).*member, in);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field whose run-time changes go through a setter (clamping, side effects): loading writes
    // the member, animation calls the setter.
    template <class M>
    TypeBuilder& field(const std::string& name, M T::*member, void (T::*setter)(M)) {
        // Registers the field the usual way, then replaces setNumbers alone in the entry just
        // pushed; reading, writing and getNumbers still use the member directly.
        field(name, member);
        FieldInfo& f = info_.fields.back();
        if constexpr (kAnimatedNumbers<M> > 0)
            f.setNumbers = [setter](Component& c, const float* in) {
                M v{};
                animatedFromNumbers(v, in);
                (static_cast<T&>(c).*setter)(v);
            };
        return *this;
    }

    // The overload picked from the method's signature fixes the argument kind and how the Value is
    // converted. The flag before the kind tells whether the operation takes an argument; here the
    // Value is ignored. A const method, or one that returns something, matches none of the
    // overloads.
    TypeBuilder& op(const std::string& name, void (T::*fn)()) {
        info_.ops.push_back({name, [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }, false, ArgKind::None});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(int)) {
        info_.ops.push_back(
            {name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(valueAsInt(v)); }, true, ArgKind::Int});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(float)) {
        info_.ops.push_back(
            {name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(valueAsFloat(v)); }, true, ArgKind::Float});
        return *this;
    }
    // The argument passes through valueAsInt(), and any number but 0 counts as true.
    TypeBuilder& op(const std::string& name, void (T::*fn)(bool)) {
        info_.ops.push_back(
            {name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(valueAsInt(v) != 0); }, true, ArgKind::Bool});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(const std::string&)) {
        info_.ops.push_back(
            {name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(valueAsString(v)); }, true, ArgKind::String});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(const Value&)) {
        info_.ops.push_back({name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v); }, true, ArgKind::Any});
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    // A callback T does not override names Component's own (empty) one.
    static constexpr unsigned overriddenCallbacks() {
        using Plain = void (Component::*)();
        // &T::update has the type of a pointer into the class that declares update. If T inherits
        // an override from a class between it and Component, that class is named instead of
        // Component, so the bit is set for inherited overrides too.
        unsigned m = 0;
        if constexpr (!std::is_same_v<decltype(&T::update), Plain>) m |= Component::kUpdate;
        if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), Plain>) m |= Component::kFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), Plain>) m |= Component::kLateUpdate;
        return m;
    }

    TypeRegistry& registry_;
    TypeInfo& info_;
};

}  // namespace sr
