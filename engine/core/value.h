#pragma once
// The argument a named operation may be called with (a button's optional argument, an animation
// event's parameter).

#include <string>
#include <variant>

namespace sr {

using Value = std::variant<std::monostate, bool, int, float, std::string>;

inline int valueAsInt(const Value& v, int fallback = 0) {
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return int(*f);
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return fallback;
}
inline float valueAsFloat(const Value& v, float fallback = 0.0f) {
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* i = std::get_if<int>(&v)) return float(*i);
    return fallback;
}
inline std::string valueAsString(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

}  // namespace sr
