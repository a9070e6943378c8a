/*
 * Draws tile templates out of weighted pools, and reads and writes pools, pool lists and tile
 * amounts as JSON. Drawing consumes a pool: a picked template leaves its list and a limited pool
 * counts down its uses. Reading also validates: the list reader runs the pool reader on each
 * element and, once all of them pass, checks the weights together. Key errors inside a pool go to
 * the load context under the key's path and reading goes on, so one load can report several of
 * them.
 */
#include "game/levels/map_segment.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/data/field_codec.h"

namespace sr {

PrefabRef MapSegment::GetRandomPlatform(Random& random) {
    if (Platforms.empty()) return nullptr;
    // The upper bound is exclusive, so the index runs from 0 to size - 1. The template is copied
    // out before the erase, which shifts the later ones down.
    const int i = random.range(0, int(Platforms.size()));
    PrefabRef tile = Platforms[size_t(i)];
    Platforms.erase(Platforms.begin() + i);
    return tile;
}

bool MapSegment::UseTile() {
    if (Platforms.empty()) return false;
    if (!HasLimit) return true;
    // The use that brings the count to 0 is the last: a limit of 3 returns true, true, false, and
    // a limit of 1 returns false at its first use.
    LimitAmount = LimitAmount - 1;
    return LimitAmount > 0;
}

namespace {
std::string number(float f) {
    std::string s = std::to_string(f);
    // to_string gives six decimals: 12.5 arrives as "12.500000" and leaves as "12.5"; 100 becomes
    // "100." and then loses its point. The point stops the trim, so zeros of the whole part stay.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
}  // namespace

bool FieldCodec<MapSegment>::read(JsonIn j, MapSegment& v, LoadContext& ctx, std::string& err) {
    static const char* keys[] = {"Platforms", "Chance", "DecreaseMultiplier", "HasLimit", "LimitAmount", "comment"};
    if (!j.is_object()) return err = "expected a tile pool object, got " + jsonKind(j), false;
    bool ok = true;
    for (auto& [k, x] : j.items()) {
        bool known = false;
        for (const char* key : keys) known = known || k == key;
        if (!known) {
            PathScope at(ctx, k);
            ctx.error("unknown key '" + k + "' of a tile pool (keys: Platforms, Chance, DecreaseMultiplier, HasLimit, LimitAmount)");
            ok = false;
        }
    }
    // An absent key keeps the value the field already has. The check runs after the value is
    // stored, so a pool whose read returned false may hold a rejected one.
    auto field = [&](const char* key, auto& out, auto check) {
        if (!j.contains(key)) return;
        PathScope at(ctx, key);
        std::string e;
        using T = std::decay_t<decltype(out)>;
        if (!FieldCodec<T>::read(j[key], out, ctx, e)) {
            ctx.error(e + " for the tile pool's " + key);
            ok = false;
            return;
        }
        std::string why = check(out);
        if (!why.empty()) {
            ctx.error(why);
            ok = false;
        }
    };
    field("Platforms", v.Platforms, [&](const std::vector<PrefabRef>& p) -> std::string {
        for (size_t i = 0; i < p.size(); ++i)
            if (!p[i]) return "Platforms: element " + std::to_string(i) + " is null; every entry is a tile template";
        return "";
    });
    field("Chance", v.Chance, [](float c) -> std::string {
        return c >= 0.0f && c <= 100.0f ? "" : "Chance: expected a weight from 0 to 100 percent, got " + number(c);
    });
    field("DecreaseMultiplier", v.DecreaseMultiplier, [](float d) -> std::string {
        // Above 1 a used pool would gain weight and the others would be pushed below zero.
        return d >= 0.0f && d <= 1.0f ? "" : "DecreaseMultiplier: expected a share from 0 to 1, got " + number(d);
    });
    field("HasLimit", v.HasLimit, [](bool) { return std::string(); });
    field("LimitAmount", v.LimitAmount, [](std::int32_t) { return std::string(); });
    // Catches a missing key as well as an empty list, which the element check above lets through.
    if (v.Platforms.empty()) {
        ctx.error("Platforms: a tile pool needs at least one tile template");
        ok = false;
    }
    return ok;
}

void FieldCodec<MapSegment>::write(const MapSegment& v, JsonOut j) {
    j.setObject();
    FieldCodec<std::vector<PrefabRef>>::write(v.Platforms, j["Platforms"]);
    j["Chance"] = v.Chance;
    j["DecreaseMultiplier"] = v.DecreaseMultiplier;
    j["HasLimit"] = v.HasLimit;
    j["LimitAmount"] = v.LimitAmount;
}

bool FieldCodec<std::vector<MapSegment>>::read(JsonIn j, std::vector<MapSegment>& v, LoadContext& ctx,
                                               std::string& err) {
    if (!j.is_array()) return err = "expected a list of tile pools, got " + jsonKind(j), false;
    v.clear();
    v.resize(j.size());
    bool ok = true;
    float sum = 0.0f;
    for (size_t i = 0; i < j.size(); ++i) {
        PathScope at(ctx, i);
        std::string e;
        if (!FieldCodec<MapSegment>::read(j[i], v[i], ctx, e)) {
            // The pool reader fills e when the element is not an object; its other errors are in
            // the context already, so an empty e must not be reported again.
            if (!e.empty()) ctx.error(e);
            ok = false;
        }
        // A pool without a Chance adds its default of 0. Three pools at 33.33 reach 99.99 and are
        // refused, since the tolerance is 0.001.
        sum += v[i].Chance;
    }
    if (!ok) return false;
    // The weight a used pool sheds is divided by 100 minus its own: the list must add up to 100,
    // and a pool at 100 beside others would divide by zero.
    if (std::fabs(sum - 100.0f) > 0.001f)
        return err = "the pools' Chance values add up to " + number(sum) + ", not 100", false;
    // Weights of 100 and 0 pass the sum check, so this case needs its own test. A single pool must
    // have 100 and is exempt.
    if (v.size() > 1)
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i].Chance >= 100.0f) {
                PathScope at(ctx, i);
                PathScope key(ctx, "Chance");
                ctx.error("Chance: a pool may not have 100 while the list holds other pools");
                return false;
            }
    return true;
}

void FieldCodec<std::vector<MapSegment>>::write(const std::vector<MapSegment>& v, JsonOut j) {
    j.setArray();
    for (auto& s : v) FieldCodec<MapSegment>::write(s, j.append());
}

bool FieldCodec<TileAmount>::read(JsonIn j, TileAmount& v, LoadContext&, std::string& err) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
        return err = "expected [x, y], two whole numbers, got " + jsonKind(j), false;
    // Read as 64 bits so the limits see the authored number: 4294967298 cut to 32 bits would pass
    // as 2. v is written after all checks, so a refused pair leaves it unchanged.
    const int64_t x = j[0].get<int64_t>(), y = j[1].get<int64_t>();
    if (x < 2) return err = "x is " + std::to_string(x) + ": at least 2 tile positions", false;
    if (y <= x) return err = "y is " + std::to_string(y) + ": it must be above x (" + std::to_string(x) + "), the count is drawn from x to y - 1", false;
    if (y > kMaxTileAmount) return err = "y is " + std::to_string(y) + ": at most " + std::to_string(kMaxTileAmount), false;
    v.x = std::int32_t(x);
    v.y = std::int32_t(y);
    return true;
}

void FieldCodec<TileAmount>::write(const TileAmount& v, JsonOut j) {
    j.setArray();
    j.append() = v.x;
    j.append() = v.y;
}

}  // namespace sr
