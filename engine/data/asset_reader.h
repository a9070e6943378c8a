#pragma once
// Reads the keys of one asset definition (a material, a clip, a sound...) through the field
// codecs, so asset files get the same "file: /path: expected X" errors as scene files, and
// unknown keys are errors rather than silently ignored.

#include <initializer_list>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/field_codec.h"
#include "engine/data/load_context.h"

namespace sr {

class AssetReader {
public:
    // `what` names the asset kind in messages ("material"); `keys` are the keys it may have.
    AssetReader(const nlohmann::json& def, LoadContext& ctx, std::string what, std::initializer_list<const char*> keys)
        : def_(def), ctx_(ctx), what_(std::move(what)), before_(ctx.errors().size()) {
        for (auto* k : keys) keys_.insert(k);
        keys_.insert("comment");
        if (!def.is_object()) {
            ctx_.error("expected a " + what_ + " definition (an object), got " + jsonKind(def));
            return;
        }
        for (auto& [key, v] : def.items()) {
            if (keys_.count(key)) continue;
            std::string list;
            for (auto& k : keys_)
                if (k != "comment") list += (list.empty() ? "" : ", ") + k;
            PathScope s(ctx_, key);
            ctx_.error("unknown key '" + key + "' of a " + what_ + " (expected: " + list + ")");
        }
    }

    bool has(const char* key) const { return def_.is_object() && def_.contains(key); }
    const nlohmann::json& at(const char* key) const { return def_.at(key); }

    // Reads `key` into `out` when present; a wrong value is an error at that key's path.
    template <class T>
    bool get(const char* key, T& out) {
        if (!has(key)) return false;
        PathScope s(ctx_, key);
        std::string err;
        if (!FieldCodec<T>::read(def_.at(key), out, ctx_, err)) {
            ctx_.error(err.empty() ? "invalid value" : err);
            return false;
        }
        return true;
    }

    // Whether this definition added no errors so far.
    bool ok() const { return ctx_.errors().size() == before_; }
    LoadContext& ctx() { return ctx_; }

private:
    const nlohmann::json& def_;
    LoadContext& ctx_;
    std::string what_;
    std::set<std::string> keys_;
    size_t before_;
};

}  // namespace sr
