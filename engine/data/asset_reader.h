#pragma once
// Reads the keys of one asset definition (a material, a clip, a sound...) through the field
// codecs, so asset files get the same "file: /path: expected X" errors as scene files, and
// unknown keys are errors rather than silently ignored.

#include <initializer_list>
#include <set>
#include <string>

#include "engine/data/field_codec.h"
#include "engine/data/json_view.h"
#include "engine/data/load_context.h"

namespace sr {

class AssetReader {
public:
    // `what` names the asset kind in messages ("material"); `keys` are the keys it may have.
    AssetReader(JsonIn def, LoadContext& ctx, std::string what, std::initializer_list<const char*> keys);

    bool has(const char* key) const { return def_.contains(key); }
    JsonIn at(const char* key) const { return def_[key]; }

    // Reads `key` into `out` when present; a wrong value is an error at that key's path.
    template <class T>
    bool get(const char* key, T& out) {
        if (!has(key)) return false;
        PathScope s(ctx_, key);
        std::string err;
        if (!FieldCodec<T>::read(def_[key], out, ctx_, err)) {
            ctx_.error(err.empty() ? "invalid value" : err);
            return false;
        }
        return true;
    }

    // Reads `key` when present and checks it lies in [lo, hi]; out of range is an error naming
    // the key and the range, and leaves `out` unchanged. Every number of an asset has a range
    // (docs/content-format.md), so that nothing later overflows or asks for unbounded memory.
    template <class T>
    bool getIn(const char* key, T& out, T lo, T hi) {
        T v = out;
        if (!get(key, v)) return false;
        if (!(v >= lo && v <= hi)) {
            PathScope s(ctx_, key);
            ctx_.error(rangeError(key, double(lo), double(hi), def_[key]));
            return false;
        }
        out = v;
        return true;
    }

    // "expected KEY from LO to HI, got X"
    static std::string rangeError(const std::string& key, double lo, double hi, JsonIn got);
    static std::string number(double v);

    // Whether this definition added no errors so far.
    bool ok() const { return ctx_.errors().size() == before_; }
    LoadContext& ctx() { return ctx_; }

private:
    JsonIn def_;
    LoadContext& ctx_;
    std::string what_;
    std::set<std::string> keys_;
    size_t before_;
};

}  // namespace sr
