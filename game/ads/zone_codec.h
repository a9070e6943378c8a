/*
 * Converts between a JSON object and a shared ad zone holding three optional ids. Reading rejects
 * unknown keys and non-string values, and writing leaves out empty ids.
 */
#pragma once
// An ad zone record in authored data: {"zoneIran": "...", "zoneGoogle": "...", "zoneAdMob": "..."},
// each key optional. Each record read is a fresh zone, idle.

#include <memory>

#include "engine/data/field_codec.h"
#include "game/ads/velmora_ad.h"

namespace sr {

template <>
struct FieldCodec<std::shared_ptr<VelmoraAd::Zone>> {
    static std::string name() { return "ad zone (an object with zoneIran, zoneGoogle, zoneAdMob)"; }
    // The zone is filled in a local and handed to v only at the end, so a failed read leaves v as
    // it was.
    static bool read(JsonIn j, std::shared_ptr<VelmoraAd::Zone>& v, LoadContext&, std::string& err) {
        if (!j.is_object()) return err = "expected an ad zone object, got " + jsonKind(j), false;
        auto zone = std::make_shared<VelmoraAd::Zone>();
        for (auto& [key, value] : j.items()) {
            std::string* target = key == "zoneIran"     ? &zone->zoneIran
                                  : key == "zoneGoogle" ? &zone->zoneGoogle
                                  : key == "zoneAdMob"  ? &zone->zoneAdMob
                                                        : nullptr;
            // Checked before the value's type, so a misspelt key is reported as unknown whatever
            // it holds.
            if (!target)
                return err = "unknown key '" + key + "' in an ad zone (expected zoneIran, zoneGoogle, zoneAdMob)",
                       false;
            if (!value.is_string())
                return err = "'" + key + "' of an ad zone: expected a string, got " + jsonKind(value), false;
            *target = value.get<std::string>();
        }
        v = std::move(zone);
        return true;
    }
    static void write(const std::shared_ptr<VelmoraAd::Zone>& v, JsonOut j) {
        j.setObject();
        // A null zone is written as {}, which reads back as a non-null zone with three empty ids.
        if (!v) return;
        if (!v->zoneIran.empty()) j["zoneIran"] = v->zoneIran;
        if (!v->zoneGoogle.empty()) j["zoneGoogle"] = v->zoneGoogle;
        if (!v->zoneAdMob.empty()) j["zoneAdMob"] = v->zoneAdMob;
    }
};

}  // namespace sr
