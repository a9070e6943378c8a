/*
 * Forwards the calls of both views to the library value they point at, which keeps the full
 * library include out of the header. A view is a bare pointer that owns nothing, so the JSON value
 * must outlive it. Reading a missing key yields a shared null, while writing an element or member
 * first turns the target into the container it needs.
 */
#include "engine/data/json_view.h"

#include <nlohmann/json.hpp>

namespace sr {

namespace {
// Static because views keep its address after the call returns; a local would leave them dangling.
const json& nullValue() {
    static const json n;
    return n;
}
}  // namespace

bool JsonIn::is_null() const { return j_->is_null(); }
bool JsonIn::is_boolean() const { return j_->is_boolean(); }
bool JsonIn::is_number() const { return j_->is_number(); }
bool JsonIn::is_number_integer() const { return j_->is_number_integer(); }
bool JsonIn::is_number_unsigned() const { return j_->is_number_unsigned(); }
bool JsonIn::is_number_float() const { return j_->is_number_float(); }
bool JsonIn::is_string() const { return j_->is_string(); }
bool JsonIn::is_array() const { return j_->is_array(); }
bool JsonIn::is_object() const { return j_->is_object(); }

size_t JsonIn::size() const { return j_->size(); }
bool JsonIn::empty() const { return j_->empty(); }
// The library does not check the index against the size here, so the caller must.
JsonIn JsonIn::operator[](size_t i) const { return (*j_)[i]; }

bool JsonIn::contains(const std::string& key) const { return j_->is_object() && j_->contains(key); }

JsonIn JsonIn::operator[](const std::string& key) const {
    if (!j_->is_object()) return nullValue();
    // Uses find because the library's const lookup requires the key to exist. Both results below
    // are references, so the view points at the stored value and not at a temporary copy.
    auto it = j_->find(key);
    return it == j_->end() ? nullValue() : *it;
}

std::vector<std::pair<std::string, JsonIn>> JsonIn::items() const {
    std::vector<std::pair<std::string, JsonIn>> out;
    if (!j_->is_object()) return out;
    out.reserve(j_->size());
    // Keys are copied, but the values are views into this object and last only as long as its
    // members do.
    for (auto& [k, v] : j_->items()) out.emplace_back(k, JsonIn(v));
    return out;
}

template <class T>
T JsonIn::get() const {
    return j_->get<T>();
}
// The template body lives in this .cpp, so only the types instantiated here link; a new one needs
// its own line.
template bool JsonIn::get<bool>() const;
template int JsonIn::get<int>() const;
template unsigned JsonIn::get<unsigned>() const;
template int64_t JsonIn::get<int64_t>() const;
template uint64_t JsonIn::get<uint64_t>() const;
template float JsonIn::get<float>() const;
template double JsonIn::get<double>() const;
template std::string JsonIn::get<std::string>() const;

std::string JsonIn::dump() const { return j_->dump(); }

const JsonOut& JsonOut::operator=(const JsonOut& other) const {
    // Assigning a view of the same value does nothing. Otherwise the source is copied before the
    // old value goes, as it may be nested inside it.
    if (other.j_ != j_) *j_ = json(*other.j_);
    return *this;
}
const JsonOut& JsonOut::operator=(std::nullptr_t) const { return *j_ = nullptr, *this; }
const JsonOut& JsonOut::operator=(bool v) const { return *j_ = v, *this; }
const JsonOut& JsonOut::operator=(int v) const { return *j_ = v, *this; }
const JsonOut& JsonOut::operator=(unsigned v) const { return *j_ = v, *this; }
const JsonOut& JsonOut::operator=(int64_t v) const { return *j_ = v, *this; }
const JsonOut& JsonOut::operator=(uint64_t v) const { return *j_ = v, *this; }
// Stored as a double, so 0.1f prints as 0.10000000149011612.
const JsonOut& JsonOut::operator=(float v) const { return *j_ = v, *this; }
const JsonOut& JsonOut::operator=(double v) const { return *j_ = v, *this; }
// Without this overload a string literal would convert to bool and be written as true.
const JsonOut& JsonOut::operator=(const char* v) const { return *j_ = v, *this; }
const JsonOut& JsonOut::operator=(const std::string& v) const { return *j_ = v, *this; }
const JsonOut& JsonOut::operator=(JsonIn v) const {
    // Copy first: `v` may be a part of this value.
    json copy = v.raw();
    *j_ = std::move(copy);
    return *this;
}

// Wrapped in JsonIn to pick the copying overload; assigning v directly would call this function
// again without end.
const JsonOut& JsonOut::operator=(const json& v) const { return *this = JsonIn(v); }

void JsonOut::setFloats(const float* v, size_t n) const {
    json a = json::array();
    for (size_t i = 0; i < n; ++i) a.push_back(v[i]);
    *j_ = std::move(a);
}
void JsonOut::setArray() const { *j_ = json::array(); }
void JsonOut::setObject() const { *j_ = json::object(); }

JsonOut JsonOut::append() const {
    // Any other kind of value held here is discarded, not kept as the first element.
    if (!j_->is_array()) *j_ = json::array();
    j_->push_back(nullptr);
    return j_->back();
}

JsonOut JsonOut::operator[](const std::string& key) const {
    // A scalar or array here is likewise replaced, since the library throws on a key lookup in
    // those.
    if (!j_->is_object()) *j_ = json::object();
    return (*j_)[key];
}

std::string jsonKind(JsonIn in) {
    const json& j = in.raw();
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        // Floats are "a number" even when whole, so 3.0 is not called an integer.
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a value";
    }
}

}  // namespace sr
