/*
 * Writes files so that success is reported only after the data has gone through fsync. Both
 * writers push the bytes out with writeAll and sync the file, then sync its folder when a name in
 * it is new or has changed, because that entry belongs to the folder and not to the file. Failures
 * come back as false with a message in error.
 */
#include "platform/sdk/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sr::sdk {

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than asked: if 60 of 100 go out, the loop comes round again
        // for the other 40.
        p += n;
        left -= size_t(n);
    }
    return true;
}

void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string why(const std::string& what, const fs::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

}  // namespace

bool appendDurably(const fs::path& file, const std::string& bytes, std::string& error) {
    bool existed = fs::exists(file);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return error = why("cannot open", file), false;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The message is built before close, which could overwrite errno.
    if (!ok) error = why("cannot write", file);
    ::close(fd);
    if (ok && !existed) syncFolder(file.parent_path());
    return ok;
}

bool replaceDurably(const fs::path& file, const std::string& bytes, std::string& error) {
    fs::path tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return error = why("cannot open", tmp), false;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) error = why("cannot write", tmp);
    ::close(fd);
    // The rename follows the fsync, so the real name leads to the old content or to the whole new
    // content, not to a half-written file.
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
        error = why("cannot replace", file);
        ok = false;
    }
    if (!ok) {
        std::error_code ec;
        fs::remove(tmp, ec);
        return false;
    }
    syncFolder(file.parent_path());
    return true;
}

bool readWhole(const fs::path& file, std::string& out, std::string& error) {
    out.clear();
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) return error = "cannot read " + file.string(), false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace sr::sdk
