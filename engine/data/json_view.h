#pragma once
// One authored JSON value, seen through a small interface instead of the JSON library: field
// codecs, asset readers and component code read (JsonIn) and write (JsonOut) through these, and
// only the .cpp files that parse JSON themselves include nlohmann/json.hpp. The names follow the
// library's, so a codec reads the same either way; both views convert to and from the library's
// type, so code that has the library can pass its values straight in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sr {

using json = nlohmann::json;

class JsonIn {
public:
    JsonIn(const json& j) : j_(&j) {}  // implicit: a codec takes either
    operator const json&() const { return *j_; }
    const json& raw() const { return *j_; }

    bool is_null() const;
    bool is_boolean() const;
    bool is_number() const;
    bool is_number_integer() const;  // signed or unsigned, as in the library
    bool is_number_unsigned() const;
    bool is_number_float() const;
    bool is_string() const;
    bool is_array() const;
    bool is_object() const;

    // Elements of an array or keys of an object; 0 for null, 1 for anything else.
    size_t size() const;
    // True for null and for an empty array or object, as in the library.
    bool empty() const;
    // An element of an array (i < size()).
    JsonIn operator[](size_t i) const;
    // Whether an object has the key (false for anything but an object).
    bool contains(const std::string& key) const;
    // The key's value, or null when the key is absent or this is not an object.
    JsonIn operator[](const std::string& key) const;
    // An object's keys with their values, in key order; empty for anything but an object.
    std::vector<std::pair<std::string, JsonIn>> items() const;

    // The value as bool, int, unsigned, int64_t, uint64_t, float, double or std::string, with the
    // library's conversions between number kinds; the wrong kind throws as the library does.
    template <class T>
    T get() const;
    // The key's value, or `fallback` when the key is absent.
    template <class T>
    T value(const std::string& key, T fallback) const {
        return contains(key) ? (*this)[key].get<T>() : fallback;
    }

    // The value as compact JSON text, for messages.
    std::string dump() const;

private:
    const json* j_;
};

// Writes one JSON value in place. An element or member view stays valid until the next element
// or member is added to the same array or object: write it before adding another.
class JsonOut {
public:
    JsonOut(json& j) : j_(&j) {}  // implicit: a codec takes either
    JsonOut(const JsonOut&) = default;
    operator json&() const { return *j_; }
    json& raw() const { return *j_; }

    // Assignment writes the value (never re-points the view).
    const JsonOut& operator=(const JsonOut& other) const;
    const JsonOut& operator=(std::nullptr_t) const;
    const JsonOut& operator=(bool v) const;
    const JsonOut& operator=(int v) const;
    const JsonOut& operator=(unsigned v) const;
    const JsonOut& operator=(int64_t v) const;
    const JsonOut& operator=(uint64_t v) const;
    const JsonOut& operator=(float v) const;
    const JsonOut& operator=(double v) const;
    const JsonOut& operator=(const char* v) const;
    const JsonOut& operator=(const std::string& v) const;
    // A copy of a value read elsewhere.
    const JsonOut& operator=(JsonIn v) const;
    const JsonOut& operator=(const json& v) const;

    // An array of numbers: [v0, v1, ...].
    void setFloats(const float* v, size_t n) const;
    // An empty array or object.
    void setArray() const;
    void setObject() const;
    // Adds an element (null) to the end, making this an array first if it is not one.
    JsonOut append() const;
    // The key's value (null when new), making this an object first if it is not one.
    JsonOut operator[](const std::string& key) const;

private:
    json* j_;
};

// A JSON value's kind in words, for "expected X, got Y" messages.
std::string jsonKind(JsonIn j);

}  // namespace sr
