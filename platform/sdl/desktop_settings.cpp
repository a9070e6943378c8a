/*
 * Converts the desktop settings between a struct and JSON text, and keeps that text in a file.
 * Loading checks the file's type and size before parsing it, and any problem found on the way
 * leads to one place that renames the file and builds the warning. Saving formats the struct,
 * writes a temporary file and renames it over the real one. Parsing fills a local copy first, so a
 * caller's settings change only when the whole text is accepted.
 */
#include "platform/sdl/desktop_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace sr::platform {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Checked against the size on disk before reading, so a huge file is never pulled into memory.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

// The key must exist, because at() throws when it does not; callers check with contains() first.
// `where` is only a prefix for the message, giving for example "window.width is 20, outside 64 to
// 16384". A number written with a fraction, such as 540.0, is refused.
bool readInt(const json& obj, const char* key, const char* where, int lo, int hi, int& out, std::string& problem) {
    const json& v = obj.at(key);
    if (!v.is_number_integer()) {
        problem = std::string(where) + key + " should be a whole number, got " + v.dump();
        return false;
    }
    // Held in a wider type so the range is checked before narrowing: 5000000000 is reported as
    // outside the range instead of being cut down to fit an int.
    const auto n = v.get<long long>();
    if (n < lo || n > hi) {
        problem = std::string(where) + key + " is " + std::to_string(n) + ", outside " + std::to_string(lo) + " to " +
                  std::to_string(hi);
        return false;
    }
    out = int(n);
    return true;
}

// A missing key is not an error: `out` keeps the value it came with, which is how the struct's
// defaults survive.
bool readBool(const json& obj, const char* key, bool& out, std::string& problem) {
    if (!obj.contains(key)) return true;
    const json& v = obj.at(key);
    if (!v.is_boolean()) {
        problem = std::string(key) + " should be true or false, got " + v.dump();
        return false;
    }
    out = v.get<bool>();
    return true;
}

// Local time in a form that sorts by name and has no characters awkward in a file name. The 15
// characters and the terminator fit the buffer easily.
std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

}  // namespace

bool parseDesktopSettings(const std::string& text, DesktopSettings& out, std::string& problem) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        // nlohmann's message names the line and column.
        std::string what = e.what();
        auto colon = what.find("]: ");
        problem = "not JSON: " + (colon == std::string::npos ? what : what.substr(colon + 3));
        return false;
    }
    if (!j.is_object()) {
        problem = "should be a JSON object, got " + std::string(j.type_name());
        return false;
    }
    DesktopSettings s;
    // Keys this program does not know are left alone: a newer one may have written them.
    if (j.contains("window")) {
        const json& w = j.at("window");
        if (!w.is_object()) {
            problem = "window should be an object, got " + w.dump();
            return false;
        }
        // Half a pair is refused here, which also means that testing for width alone below is
        // enough to know height is there. The same holds for x and y.
        if (w.contains("width") != w.contains("height")) {
            problem = std::string("window has ") + (w.contains("width") ? "a width but no height" : "a height but no width");
            return false;
        }
        if (w.contains("x") != w.contains("y")) {
            problem = std::string("window has ") + (w.contains("x") ? "an x but no y" : "a y but no x");
            return false;
        }
        if (w.contains("width")) {
            glm::ivec2 size;
            if (!readInt(w, "width", "window.", kMinWindowSide, kMaxWindowSide, size.x, problem)) return false;
            if (!readInt(w, "height", "window.", kMinWindowSide, kMaxWindowSide, size.y, problem)) return false;
            s.size = size;
        }
        if (w.contains("x")) {
            glm::ivec2 pos;
            // Negative coordinates are valid: a monitor to the left of or above the main one has
            // them.
            if (!readInt(w, "x", "window.", -kMaxWindowCoordinate, kMaxWindowCoordinate, pos.x, problem)) return false;
            if (!readInt(w, "y", "window.", -kMaxWindowCoordinate, kMaxWindowCoordinate, pos.y, problem)) return false;
            s.position = pos;
        }
    }
    if (!readBool(j, "fullscreen", s.fullscreen, problem)) return false;
    if (!readBool(j, "muted", s.muted, problem)) return false;
    out = s;
    return true;
}

// An unset position or size is left out, not written as zeros, so reading the text back gives
// unset again. With neither set there is no window object at all.
std::string formatDesktopSettings(const DesktopSettings& s) {
    json j = json::object();
    json w = json::object();
    if (s.position) w["x"] = s.position->x, w["y"] = s.position->y;
    if (s.size) w["width"] = s.size->x, w["height"] = s.size->y;
    if (!w.empty()) j["window"] = w;
    j["fullscreen"] = s.fullscreen;
    j["muted"] = s.muted;
    return j.dump(2) + "\n";
}

DesktopSettings loadDesktopSettings(const std::string& path, std::string& warning) {
    warning.clear();
    std::error_code ec;
    // A path whose existence cannot be determined also ends here, with the defaults and no
    // warning.
    if (!fs::exists(path, ec)) return {};
    std::string problem;
    DesktopSettings s;
    const auto bytes = fs::file_size(path, ec);
    // Tests ec first, since `bytes` means nothing after a failed size query. A folder at this path
    // is refused as well.
    if (ec || !fs::is_regular_file(path)) {
        problem = "not a readable file";
    } else if (bytes > kMaxFileBytes) {
        problem = "it is " + std::to_string(bytes) + " bytes, more than a settings file ever holds";
    } else {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that fails to open also lands here: the stream has failed without reaching its
        // end.
        if (!in && !in.eof()) {
            problem = "it could not be read";
        } else if (text.str().empty()) {
            problem = "it is empty";
        } else if (parseDesktopSettings(text.str(), s, problem)) {
            return s;
        }
    }
    // Only the problem cases get this far. Moving the file away keeps its contents from being
    // overwritten by a later save.
    fs::path aside = path + ".damaged-" + timestamp();
    const fs::path base = aside;
    // A second damaged file within the same second gets "-2", the next "-3". The number is added
    // to `base`, not to the last name tried, so the suffixes do not pile up.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = base.string() + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    warning = "settings file '" + path + "' is damaged (" + problem + "): using the default window settings; " +
              (ec ? "it could not be moved aside (" + ec.message() + ") and will be written over"
                  : "the file is kept as '" + aside.string() + "'");
    return {};
}

bool saveDesktopSettings(const std::string& path, const DesktopSettings& settings, std::string& error) {
    const std::string text = formatDesktopSettings(settings);
    // The process id keeps two running copies from writing the same temporary. It sits in the same
    // folder because rename cannot cross file systems.
    const std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write '" + tmp + "': " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write() may take only part of the text, so this continues from `done`. An interrupted call
    // is retried; any other failure leaves `done` short, which the check below catches.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // Flushed before the rename; otherwise a power cut could leave the real name pointing at data
    // that never reached the disk.
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    // Saved now because close() may overwrite errno. The message uses it for a failed write or
    // flush, and the fresh errno for a failed rename.
    const int savedErrno = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(ok ? errno : savedErrno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace sr::platform
