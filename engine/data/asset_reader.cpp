/*
 * Checks a definition's keys against the permitted set as soon as the reader is constructed, so a
 * misspelt key is reported even though nothing ever asks for it; two static helpers word the range
 * messages.
 */
#include "engine/data/asset_reader.h"

#include <cstdio>

namespace sr {

// before_ is taken ahead of these checks, so a non-object or an unknown key already makes ok()
// false.
AssetReader::AssetReader(JsonIn def, LoadContext& ctx, std::string what, std::initializer_list<const char*> keys)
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

std::string AssetReader::rangeError(const std::string& key, double lo, double hi, JsonIn got) {
    return "expected " + key + " from " + number(lo) + " to " + number(hi) + ", got " + got.dump();
}

std::string AssetReader::number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace sr
