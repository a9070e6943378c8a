#pragma once
// Linked shader programs kept on disk as the driver's own binaries (glGetProgramBinary), so a
// later start loads them instead of compiling. Each file is named by a hash of the driver's
// identity and the sources; a file that is damaged, from another driver or refused by the driver
// is ignored, the program compiled again and the file written afresh. No folder: no cache.

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sr::gles {

struct ProgramCacheStats {
    int hits = 0;      // loaded from a file
    int misses = 0;    // no file: compiled
    int rejected = 0;  // a file there but unusable (damaged, another driver's, refused): compiled
    int stored = 0;    // files written
};

class ProgramCache {
public:
    // `driver` names the driver (vendor, renderer, version): binaries are only good for it. The
    // current context's when empty.
    explicit ProgramCache(std::string folder, std::string driver = {});

    // The linked program for these sources (0 and the log in `error` when they do not build).
    GLuint link(const char* vs, const char* fs, const char* name, std::string& error, const char* defines);

    bool enabled() const { return enabled_; }
    const ProgramCacheStats& stats() const { return stats_; }
    // The file a program of these sources is kept in.
    std::string fileFor(const char* vs, const char* fs, const char* defines) const;

    // A file's bytes: the driver it is for, the binary's format and the binary, with a checksum.
    static std::vector<uint8_t> encode(const std::string& driver, GLenum format, const std::vector<uint8_t>& binary);
    // False when `bytes` are not a whole, undamaged file for `driver`.
    static bool decode(const std::vector<uint8_t>& bytes, const std::string& driver, GLenum& format,
                       std::vector<uint8_t>& binary);

private:
    std::string folder_, driver_;
    bool enabled_ = false;
    ProgramCacheStats stats_;
};

// The context's driver as the cache names it: vendor, renderer and version.
std::string currentDriverName();

}  // namespace sr::gles
