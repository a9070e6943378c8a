/*
 * Links a shader pair through a disk cache: link() hashes the driver name and the sources into a
 * file name, reads and decodes that file and hands its binary to the driver. When a step of that
 * fails it compiles from source, then encodes the fresh binary and replaces the file. Trouble with
 * the cache is not reported as an error to the caller; only a failed build is. The constructor
 * decides whether the cache is on, and needs a current GL context when a folder is given.
 */
#include "platform/gles/program_cache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "platform/gles/cache_file.h"
#include "platform/gles/renderer_impl.h"

namespace sr::gles {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'S', 'R', 'P', 'R', 'O', 'G', '1', '\n'};
constexpr size_t kMaxFileBytes = size_t(64) << 20;  // far above any program's binary

// glGetString returns null on failure, and a std::string must not be built from null, so "?"
// stands in.
std::string glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "?";
}

}  // namespace

std::string currentDriverName() { return glString(GL_VENDOR) + " | " + glString(GL_RENDERER) + " | " + glString(GL_VERSION); }

std::vector<uint8_t> ProgramCache::encode(const std::string& driver, GLenum format, const std::vector<uint8_t>& binary) {
    ByteWriter w;
    w.putBytes(kMagic, sizeof kMagic);
    w.put(uint32_t(driver.size()));
    w.putBytes(driver.data(), driver.size());
    w.put(uint32_t(format));
    w.put(uint32_t(binary.size()));
    w.put(hash64(binary.data(), binary.size()));
    w.putBytes(binary.data(), binary.size());
    return std::move(w.bytes);
}

// The checksum, which reads the whole binary, comes last. The outputs are written only after every
// check has passed, so on false `format` and `binary` keep their values.
bool ProgramCache::decode(const std::vector<uint8_t>& bytes, const std::string& driver, GLenum& format,
                          std::vector<uint8_t>& binary) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    ByteReader r{bytes, sizeof kMagic};
    uint32_t driverSize = 0, fmt = 0, size = 0;
    uint64_t sum = 0;
    if (!r.get(driverSize) || driverSize != driver.size()) return false;
    const size_t driverAt = r.at;
    if (!r.take(driverSize) || std::memcmp(bytes.data() + driverAt, driver.data(), driver.size()) != 0) return false;
    if (!r.get(fmt) || !r.get(size) || !r.get(sum)) return false;
    // The size must match the rest of the file exactly: a cut-off file, trailing bytes or an empty
    // binary is refused before hashing.
    if (size == 0 || size != bytes.size() - r.at) return false;
    if (hash64(bytes.data() + r.at, size) != sum) return false;
    format = GLenum(fmt);
    binary.assign(bytes.begin() + std::ptrdiff_t(r.at), bytes.end());
    return true;
}

ProgramCache::ProgramCache(std::string folder, std::string driver) : folder_(std::move(folder)), driver_(std::move(driver)) {
#ifdef __EMSCRIPTEN__
    // WebGL has no program binaries.
    return;
#endif
    if (folder_.empty()) return;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0) return;
    if (driver_.empty()) driver_ = currentDriverName();
    std::error_code ec;
    fs::create_directories(folder_, ec);
    enabled_ = !ec;
    if (ec) Log::warn("renderer: no program cache in '" + folder_ + "': " + ec.message());
}

std::string ProgramCache::fileFor(const char* vs, const char* fs, const char* defines) const {
    uint64_t h = hash64(driver_.data(), driver_.size());
    for (const char* part : {defines, vs, fs}) {
        // The zero byte marks where a part begins: without it "ab" then "c" would hash the same
        // bytes as "a" then "bc".
        h = hash64("\0", 1, h);
        h = hash64(part, std::strlen(part), h);
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
    return (fs::path(folder_) / name).string();
}

GLuint ProgramCache::link(const char* vs, const char* fs, const char* name, std::string& error, const char* defines) {
    if (!enabled_) return linkProgram(vs, fs, name, error, defines);
    const std::string file = fileFor(vs, fs, defines);
    std::vector<uint8_t> bytes, binary;
    GLenum format = 0;
    std::error_code ec;
    const bool read = readWholeFile(file, bytes, kMaxFileBytes);
    // A file that exists but could not be read counts as rejected, not as a miss.
    const bool present = read || fs::exists(file, ec);
    if (read && decode(bytes, driver_, format, binary)) {
        GLuint p = glCreateProgram();
        glProgramBinary(p, format, binary.data(), GLsizei(binary.size()));
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok) {
            ++stats_.hits;
            return p;
        }
        glDeleteProgram(p);
        // A refused binary can leave a GL error queued. The check after glGetProgramBinary would
        // take it for its own and not store the new binary.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    ++(present ? stats_.rejected : stats_.misses);
    GLuint p = linkProgram(vs, fs, name, error, defines);
    if (!p) return 0;
    GLint length = 0;
    glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return p;
    binary.resize(size_t(length));
    GLsizei written = 0;
    glGetProgramBinary(p, length, &written, &format, binary.data());
    if (glGetError() != GL_NO_ERROR || written <= 0) return p;
    // The driver may write fewer bytes than it announced; the unused tail must not go into the
    // file.
    binary.resize(size_t(written));
    if (!replaceFile(file, encode(driver_, format, binary))) return p;
    ++stats_.stored;
    return p;
}

}  // namespace sr::gles
