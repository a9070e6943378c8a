#pragma once
// Declares a component class to the registry once: its name, execution order, fields and named
// operations.
//
//   TypeBuilder<Box>(registry, "Box")
//       .field("MoveDuration", &Box::MoveDuration)
//       .op("DestroyBox", &Box::DestroyBox);

#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/type_registry.h"
#include "engine/data/field_codec.h"

namespace sr {

template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeRegistry& registry, const std::string& name)
        : registry_(registry), info_(registry.add(name, std::type_index(typeid(T)))) {
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info_.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    }

    // Fields and operations of the base type are found through it; it must be registered first.
    template <class Base>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<Base, T>);
        info_.base = registry_.template find<Base>();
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
        f.read = [member](Component& c, const json& j, LoadContext& ctx, std::string& err) {
            return FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx, err);
        };
        f.write = [member](const Component& c, json& j) {
            FieldCodec<M>::write(static_cast<const T&>(c).*member, j);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& op(const std::string& name, void (T::*fn)()) {
        info_.ops.push_back({name, [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }, false});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(int)) {
        info_.ops.push_back(
            {name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(valueAsInt(v)); }, true});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(float)) {
        info_.ops.push_back(
            {name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(valueAsFloat(v)); }, true});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(bool)) {
        info_.ops.push_back(
            {name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(valueAsInt(v) != 0); }, true});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(const std::string&)) {
        info_.ops.push_back(
            {name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(valueAsString(v)); }, true});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(const Value&)) {
        info_.ops.push_back({name, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v); }, true});
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    TypeRegistry& registry_;
    TypeInfo& info_;
};

}  // namespace sr
