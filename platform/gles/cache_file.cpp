/*
 * Hashes byte ranges and moves whole files between memory and disk. A file counts as read only
 * when the full size came back, and a write goes to a ".part" neighbour that takes the final name
 * only once it is closed without error.
 */
#include "platform/gles/cache_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace sr::gles {

uint64_t hash64(const void* data, size_t size, uint64_t seed) {
    constexpr uint64_t P1 = 0x9e3779b185ebca87ull, P2 = 0xc2b2ae3d27d4eb4full, P3 = 0x165667b19e3779f9ull;
    const auto rotl = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
    const auto step = [&](uint64_t acc, uint64_t w) { return rotl(acc + w * P2, 31) * P1; };
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t lanes[4] = {seed + P1 + P2, seed + P2, seed, seed - P1};
    size_t i = 0;
    // Input is eaten in 32-byte blocks, then 8-byte words, then single bytes: 45 bytes make one
    // block, one word and five bytes.
    for (; i + 32 <= size; i += 32)
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            // memcpy because the data may not be aligned for a 64-bit read.
            std::memcpy(&w, p + i + size_t(k) * 8, 8);
            lanes[k] = step(lanes[k], w);
        }
    uint64_t h = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18) + uint64_t(size);
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = rotl(h ^ step(0, w), 27) * P1 + P3;
    }
    for (; i < size; ++i) h = rotl(h ^ (p[i] * P3), 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    return h ^ (h >> 32);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    // A failed ftell gives -1, which the size > 0 test rejects along with empty files.
    ok = ok && size > 0 && size_t(size) <= limit && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string part = path + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the expression so that it runs even after a short write; it also
    // flushes, so its result decides too.
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(part, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace sr::gles
