#include "platform/gles/program_cache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"
#include "platform/gles/renderer_impl.h"

namespace sr::gles {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'S', 'R', 'P', 'R', 'O', 'G', '1', '\n'};
constexpr size_t kMaxFileBytes = size_t(64) << 20;  // far above any program's binary

uint64_t fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool take(size_t n) { return n <= bytes.size() - at ? (at += n, true) : false; }
    // A little-endian unsigned integer of T's size.
    template <typename T>
    bool get(T& v) {
        if (bytes.size() - at < sizeof(T)) return false;
        v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= T(bytes[at + i]) << (8 * i);
        at += sizeof(T);
        return true;
    }
};

bool readWhole(const std::string& path, std::vector<uint8_t>& out) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string glString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "?";
}

}  // namespace

std::string currentDriverName() { return glString(GL_VENDOR) + " | " + glString(GL_RENDERER) + " | " + glString(GL_VERSION); }

std::vector<uint8_t> ProgramCache::encode(const std::string& driver, GLenum format, const std::vector<uint8_t>& binary) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    put32(out, uint32_t(driver.size()));
    out.insert(out.end(), driver.begin(), driver.end());
    put32(out, uint32_t(format));
    put32(out, uint32_t(binary.size()));
    put64(out, fnv1a(binary.data(), binary.size()));
    out.insert(out.end(), binary.begin(), binary.end());
    return out;
}

bool ProgramCache::decode(const std::vector<uint8_t>& bytes, const std::string& driver, GLenum& format,
                          std::vector<uint8_t>& binary) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    Reader r{bytes, sizeof kMagic};
    uint32_t driverSize = 0, fmt = 0, size = 0;
    uint64_t sum = 0;
    if (!r.get(driverSize) || driverSize != driver.size()) return false;
    const size_t driverAt = r.at;
    if (!r.take(driverSize) || std::memcmp(bytes.data() + driverAt, driver.data(), driver.size()) != 0) return false;
    if (!r.get(fmt) || !r.get(size) || !r.get(sum)) return false;
    if (size == 0 || size != bytes.size() - r.at) return false;
    if (fnv1a(bytes.data() + r.at, size) != sum) return false;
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
    uint64_t h = fnv1a(driver_.data(), driver_.size());
    for (const char* part : {defines, vs, fs}) {
        h = fnv1a("\0", 1, h);
        h = fnv1a(part, std::strlen(part), h);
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
    const bool present = readWhole(file, bytes);
    if (present && decode(bytes, driver_, format, binary)) {
        GLuint p = glCreateProgram();
        glProgramBinary(p, format, binary.data(), GLsizei(binary.size()));
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok) {
            ++stats_.hits;
            return p;
        }
        glDeleteProgram(p);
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
    binary.resize(size_t(written));
    // Written beside and renamed over, so a reader never sees half a file.
    const std::string part = file + ".part";
    bytes = encode(driver_, format, binary);
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    std::error_code ec;
    if (out) fs::rename(part, file, ec);
    if (!out || ec) {
        fs::remove(part, ec);
        return p;
    }
    ++stats_.stored;
    return p;
}

}  // namespace sr::gles
