#pragma once
// What the engine knows about each component class: its name, its execution order, how to make
// one, its authored fields and its named operations. Each class declares these once (see
// engine/data/type_builder.h); loading, defaults, validation and delayed calls all read them here.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/value.h"

namespace sr {

class Component;
class LoadContext;

struct FieldInfo {
    std::string name;
    std::string typeName;  // what a loader error says was expected ("float", "vec3", "ref<Box>"...)
    // Reads the JSON value into the component. Returns false and fills `error` on a wrong type;
    // references are recorded in the context and resolved once the whole tree exists.
    std::function<bool(Component&, const nlohmann::json&, LoadContext&, std::string& error)> read;
    // Writes the current value (for tools and "only non-default values" checks).
    std::function<void(const Component&, nlohmann::json&)> write;
};

using OpFn = std::function<void(Component&, const Value&)>;

struct OpInfo {
    std::string name;
    OpFn call;
    bool takesArgument = false;
};

struct TypeInfo {
    std::string name;
    int executionOrder = 0;  // lower runs first, within each callback
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const FieldInfo* findField(const std::string& n) const;
    const OpInfo* findOp(const std::string& n) const;
    bool isA(const TypeInfo* other) const;
};

class TypeRegistry {
public:
    TypeInfo& add(const std::string& name, std::type_index type);
    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class T>
    const TypeInfo* find() const {
        return find(std::type_index(typeid(T)));
    }
    std::vector<const TypeInfo*> all() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace sr
