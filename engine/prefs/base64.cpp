/*
 * Converts bytes to padded Base64 text and back. Both directions rest on one alphabet string, from
 * which the reverse table is built at compile time, so they cannot disagree. Decoding checks while
 * it converts and returns nothing at the first bad character, dropping what it had gathered.
 */
#include "engine/prefs/base64.h"

#include <array>

namespace sr {
namespace {
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeReverse() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    // Bytes outside the alphabet stay at -1, "=" among them, so the decoder has to handle "="
    // before it looks a character up.
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto kReverse = makeReverse();
}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46,
        // which is "TWFu".
        std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // Counts two at most, so in "A===" the "=" at j = 1 comes before 4 - 2 and is refused.
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            int d;
            if (c == '=') {
                // "=" only as the trailing padding of the last quad.
                if (!last || j < 4 - padding) return std::nullopt;
                d = 0;
            } else {
                // The cast keeps characters above 127 from becoming negative indexes where char is
                // signed.
                d = kReverse[static_cast<unsigned char>(c)];
                if (d < 0) return std::nullopt;
            }
            v = v << 6 | std::uint32_t(d);
        }
        // Each "=" takes one byte off the last quad: "TWE=" gives 4D 61 only.
        out.push_back(std::uint8_t(v >> 16));
        if (!last || padding < 2) out.push_back(std::uint8_t(v >> 8));
        if (!last || padding < 1) out.push_back(std::uint8_t(v));
    }
    return out;
}

}  // namespace sr
