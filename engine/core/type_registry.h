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
    // For animation clips: how many numbers the field is (1 to 4; 0 when it does not animate:
    // strings, references...) and access to it as numbers.
    int numbers = 0;
    bool isColor = false;
    std::function<void(const Component&, float*)> getNumbers;
    std::function<void(Component&, const float*)> setNumbers;
};

using OpFn = std::function<void(Component&, const Value&)>;

// What a named operation takes.
enum class ArgKind { None, Int, Float, Bool, String, Any };

struct OpInfo {
    std::string name;
    OpFn call;
    bool takesArgument = false;
    ArgKind arg = ArgKind::None;
};

// Whether `v` is an argument `op` can take: an int for an integer operation (a bool reads as 0
// or 1), a number for a float one, a bool or an int for a boolean one, a string for a text one;
// no argument always fits (the operation runs with 0, false or ""). Else `why` says what it takes.
bool argumentFits(const OpInfo& op, const Value& v, std::string& why);

struct TypeInfo {
    std::string name;
    int executionOrder = 0;  // lower runs first, within each callback
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // The per-frame callbacks (Component::Callback bits) the class or a base below Component
    // overrides: the world walks only these for it. Types not declared through TypeBuilder get all.
    unsigned frameCallbacks = 0x7;

    // Looks in the base types too.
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
