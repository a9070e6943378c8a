/*
 * Registers the house-ad settings with the type system so they can be read from and written to
 * authored data. The four numbers go through a range-checking field built by hand, and the forced
 * error goes through the ordinary field with its enum names.
 */
#include "game/ads/ad_network_settings.h"

#include <string>

#include "engine/data/type_builder.h"

namespace sr {

template <>
struct EnumNames<AdNetworkSettings::ForcedError> {
    // Matched to the enum by position: "none" is 0, "load" is 1 and "show" is 2, so a new value
    // needs its name in the same place.
    static constexpr const char* names[] = {"none", "load", "show"};
};

namespace {
// A float field that refuses values outside [lo, hi] when the data is read.
void rangedField(TypeBuilder<AdNetworkSettings>& b, const std::string& name, float AdNetworkSettings::*member,
                 float lo, float hi, const char* what) {
    FieldInfo f;
    f.name = name;
    f.typeName = what;
    // The closure keeps the bare pointer `what`, so callers must pass text that outlives the
    // registry, such as a literal.
    f.read = [member, lo, hi, what](Component& c, JsonIn j, LoadContext& ctx, std::string& err) {
        float v = 0.0f;
        if (!FieldCodec<float>::read(j, v, ctx, err)) return false;
        // Both bounds are allowed. A fillRate of 1 passes, while 1.5 fails with "expected a share
        // of requests from 0 to 1, got 1.5" and leaves the member as it was.
        if (v < lo || v > hi) return err = std::string("expected ") + what + ", got " + j.dump(), false;
        static_cast<AdNetworkSettings&>(c).*member = v;
        return true;
    };
    f.write = [member](const Component& c, JsonOut j) { j = static_cast<const AdNetworkSettings&>(c).*member; };
    b.info().fields.push_back(std::move(f));
}
}  // namespace

void AdNetworkSettings::reflect(TypeRegistry& r) {
    TypeBuilder<AdNetworkSettings> b(r, "AdNetworkSettings");
    rangedField(b, "fillRate", &AdNetworkSettings::fillRate, 0.0f, 1.0f, "a share of requests from 0 to 1");
    rangedField(b, "latency", &AdNetworkSettings::latency, 0.0f, 60.0f, "seconds from 0 to 60");
    rangedField(b, "rewardTime", &AdNetworkSettings::rewardTime, 0.0f, 120.0f, "seconds from 0 to 120");
    rangedField(b, "closeAfter", &AdNetworkSettings::closeAfter, 0.0f, 120.0f, "seconds from 0 to 120");
    b.field("forcedError", &AdNetworkSettings::forcedError);
}

}  // namespace sr
