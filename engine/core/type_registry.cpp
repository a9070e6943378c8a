/*
 * Answers look-ups by name or C++ type over registered type records, and checks an operation's
 * argument before it is called. The registry's name map owns the records, while its type map only
 * points at them. Member look-ups and type tests climb the base chain from the most derived type.
 */
#include "engine/core/type_registry.h"

#include <stdexcept>

namespace sr {

// The nearest type wins, so a field redeclared in a derived type hides the base's. The pointer
// leads into that type's vector and dies if the vector reallocates.
const FieldInfo* TypeInfo::findField(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::findOp(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& o : t->ops)
            if (o.name == n) return &o;
    return nullptr;
}

bool TypeInfo::isA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

TypeInfo& TypeRegistry::add(const std::string& name, std::type_index type) {
    // Checked before anything is stored, so a duplicate name leaves both maps unchanged.
    if (byName_.count(name)) throw std::logic_error("type registered twice: " + name);
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    // Taken before the move below empties `info`; the record stays at its heap address, so the
    // reference and the type map's pointer remain valid.
    TypeInfo& ref = *info;
    byType_[type] = &ref;
    byName_[name] = std::move(info);
    return ref;
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    // Sorted by name, as the map is ordered.
    for (auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}

bool argumentFits(const OpInfo& op, const Value& v, std::string& why) {
    if (std::holds_alternative<std::monostate>(v)) return true;
    const bool isInt = std::holds_alternative<int>(v), isFloat = std::holds_alternative<float>(v),
               isBool = std::holds_alternative<bool>(v), isString = std::holds_alternative<std::string>(v);
    const char* wants = nullptr;
    switch (op.arg) {
        case ArgKind::None: wants = "no argument"; break;
        case ArgKind::Int: if (isInt || isBool) return true; wants = "an integer"; break;
        // A bool is refused here, as valueAsFloat would ignore it and return its fallback.
        case ArgKind::Float: if (isInt || isFloat) return true; wants = "a number"; break;
        case ArgKind::Bool: if (isBool || isInt) return true; wants = "a boolean"; break;
        case ArgKind::String: if (isString) return true; wants = "a string"; break;
        case ArgKind::Any: return true;
    }
    // No value has already returned, so the last branch must hold a string. An Int operation 'add'
    // given 2.5f yields "operation 'add' takes an integer, got the number 2.500000".
    std::string got = isInt ? "the integer " + std::to_string(std::get<int>(v))
                      : isFloat ? "the number " + std::to_string(std::get<float>(v))
                      : isBool ? std::string(std::get<bool>(v) ? "true" : "false")
                               : "the string \"" + std::get<std::string>(v) + "\"";
    (void)isString;
    why = "operation '" + op.name + "' takes " + wants + ", got " + got;
    return false;
}

}  // namespace sr
