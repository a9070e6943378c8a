#pragma once
// Booleans and integer arrays kept in the preferences store, in the stored forms of the saved
// progress. Data written by these must be read back unchanged, on any host.
//
// Boolean: the integer 1 (true) or 0 (false) under the key; only exactly 1 reads as true.
// Integer array: a text under the key, the standard Base64 of the bytes
//   [1 (the Int32 array marker)] then each element as 4 bytes, little-endian.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sr {

class PrefsStore;

inline constexpr std::uint8_t kIntArrayMarker = 1;

// True, or false when the store could not write.
bool setBool(PrefsStore& store, std::string_view key, bool value);
bool getBool(const PrefsStore& store, std::string_view key, bool defaultValue);

// The stored text of an integer array.
std::string encodeIntArray(std::span<const std::int32_t> values);
// The array in a stored text; nothing when the text is not an integer array, after the error
// fixed log line naming the key ("Corrupt preference file for KEY" for a length that does not
// fit, or text that is not Base64; "KEY is not a Int32 array" for another type marker).
std::optional<std::vector<std::int32_t>> decodeIntArray(std::string_view text, std::string_view key);

// True, or false when the store could not write.
bool setIntArray(PrefsStore& store, std::string_view key, std::span<const std::int32_t> values);
// The stored array; empty when it is malformed; when the key is absent, defaultSize copies of
// defaultValue.
std::vector<std::int32_t> getIntArray(const PrefsStore& store, std::string_view key,
                                      std::int32_t defaultValue = 0, int defaultSize = 0);

}  // namespace sr
