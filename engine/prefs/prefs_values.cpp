/*
 * Keeps booleans and 32-bit integer arrays in a store that holds only integers and texts. An array
 * travels as Base64 text over a marker byte and four bytes per element; decoding checks the length
 * first, then the marker.
 */
#include "engine/prefs/prefs_values.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/prefs/base64.h"
#include "engine/prefs/prefs_store.h"

namespace sr {

bool setBool(PrefsStore& store, std::string_view key, bool value) {
    return store.setInt(key, value ? 1 : 0);
}

bool getBool(const PrefsStore& store, std::string_view key, bool defaultValue) {
    // Only 1 reads as true: a stored 2 gives false even when the default is true.
    return store.getInt(key, defaultValue ? 1 : 0) == 1;
}

std::string encodeIntArray(std::span<const std::int32_t> values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(1 + 4 * values.size());
    bytes.push_back(kIntArrayMarker);
    // Shifts on the unsigned value write little-endian whatever the host's byte order.
    for (std::int32_t v : values) {
        auto u = static_cast<std::uint32_t>(v);
        // Lowest byte first: 258 becomes 02 01 00 00.
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
    }
    return base64Encode(bytes);
}

std::optional<std::vector<std::int32_t>> decodeIntArray(std::string_view text, std::string_view key) {
    auto bytes = base64Decode(text);
    // Text that is not Base64 is not a stored form at all; it is treated as a length that does not fit.
    if (!bytes || bytes->empty() || (bytes->size() - 1) % 4 != 0) {
        Log::error("Corrupt preference file for " + std::string(key));
        return std::nullopt;
    }
    if ((*bytes)[0] != kIntArrayMarker) {
        Log::error(std::string(key) + " is not a " + "Int32" + " array");
        return std::nullopt;
    }
    // Nine bytes give two values; a lone marker is a valid empty array.
    std::vector<std::int32_t> values((bytes->size() - 1) / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        std::uint32_t u = 0;
        // Widened before shifting, because a byte promotes to signed int and 0x80 << 24 would
        // overflow it.
        for (int b = 0; b < 4; ++b) u |= std::uint32_t((*bytes)[1 + 4 * i + b]) << (8 * b);
        values[i] = static_cast<std::int32_t>(u);
    }
    return values;
}

bool setIntArray(PrefsStore& store, std::string_view key, std::span<const std::int32_t> values) {
    return store.setString(key, encodeIntArray(values));
}

std::vector<std::int32_t> getIntArray(const PrefsStore& store, std::string_view key,
                                      std::int32_t defaultValue, int defaultSize) {
    // A negative size counts as zero; cast directly to size_t it would become enormous.
    if (!store.hasKey(key)) return std::vector<std::int32_t>(size_t(std::max(defaultSize, 0)), defaultValue);
    // Text that fails to decode gives an empty array, not the defaults.
    return decodeIntArray(store.getString(key), key).value_or(std::vector<std::int32_t>{});
}

}  // namespace sr
