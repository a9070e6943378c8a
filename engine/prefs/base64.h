#pragma once
// Standard Base64 (RFC 4648 section 4: A-Z a-z 0-9 + /, "=" padding, no line breaks), the
// text form of stored integer arrays.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sr {

std::string base64Encode(std::span<const std::uint8_t> bytes);

// Strict: the length must be a multiple of 4, only alphabet characters, at most two "=" and
// only at the end. Anything else (whitespace included) gives nothing.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace sr
