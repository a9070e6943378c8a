#pragma once
// What the renderer's start-up caches (linked programs, the packed font atlas) share: a quick
// 64-bit hash that names and checks their files, little-endian fields, and whole-file reads and
// writes that no reader sees half of. Cache files are not synced to disk: a torn or damaged one
// fails its checksum and is made again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sr::gles {

// xxHash64's rounds on four lanes: fonts of a megabyte or so are hashed on every start, so it
// must cost far less than the work a cache saves. Chain calls through `seed`.
uint64_t hash64(const void* data, size_t size, uint64_t seed = 0);

struct ByteWriter {
    std::vector<uint8_t> bytes;
    // A little-endian unsigned integer of T's size.
    template <typename T>
    void put(T v) {
        for (size_t i = 0; i < sizeof(T); ++i) bytes.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    }
    void putFloat(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put(v);
    }
    void putBytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

struct ByteReader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool has(size_t n) const { return n <= bytes.size() - at; }
    bool take(size_t n) { return has(n) ? (at += n, true) : false; }
    // A little-endian unsigned integer of T's size; false (and `v` untouched) past the end.
    template <typename T>
    bool get(T& v) {
        if (!has(sizeof(T))) return false;
        uint64_t x = 0;
        for (size_t i = 0; i < sizeof(T); ++i) x |= uint64_t(bytes[at + i]) << (8 * i);
        v = T(x);
        at += sizeof(T);
        return true;
    }
    bool getFloat(float& f) {
        uint32_t v = 0;
        if (!get(v)) return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
};

// The whole file in one read. False when it cannot be read, is empty or is above `limit` bytes.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t limit);

// Writes `bytes` beside `path` and renames the result over it. False (nothing left behind) when
// either step fails; the folder must exist.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace sr::gles
