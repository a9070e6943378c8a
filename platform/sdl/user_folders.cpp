/*
 * Finds the folder for screenshots and reserves a file name in it. The folder comes from the
 * desktop's user-dirs.dirs text, read through an injectable environment lookup, with a Pictures
 * folder under home as the fallback. Reserving then creates that folder and an empty file, whose
 * path is returned. No state is kept between calls; the file system itself settles which names are
 * taken.
 */
#include "platform/sdl/user_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sr::platform {

namespace fs = std::filesystem;

// A line that fails a check is skipped whole, so a later malformed setting leaves an earlier good
// one in force.
std::string xdgUserDir(const std::string& text, const std::string& key, const std::string& home) {
    std::istringstream in(text);
    std::string line, found;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        // This matches a prefix only; a longer name such as XDG_PICTURES_DIR_OLD is dropped below,
        // where '=' must follow.
        if (line.compare(i, key.size(), key) != 0) continue;
        i = line.find_first_not_of(" \t", i + key.size());
        if (i == std::string::npos || line[i] != '=') continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line[i] != '"') continue;
        // The value is quoted; \" and \\ are the only escapes the file uses.
        std::string value;
        bool closed = false;
        for (size_t k = i + 1; k < line.size(); ++k) {
            if (line[k] == '\\' && k + 1 < line.size()) {
                value += line[++k];
            } else if (line[k] == '"') {
                closed = true;
                break;
            } else {
                value += line[k];
            }
        }
        if (!closed) continue;
        // The sixth character is checked so that "$HOMEWORK/a" is not expanded; it then fails the
        // absolute path test. With home "/home/u", "$HOME/Pics" becomes "/home/u/Pics".
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;  // only absolute paths or $HOME/... are allowed there
        }
        found = value;  // the last setting wins, as the shell would read it
    }
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    return found;
}

std::string picturesFolder(const std::function<const char*(const char*)>& env) {
    const char* h = env("HOME");
    // Unset and empty HOME both give the working directory, so the paths built below are then
    // relative.
    const std::string home = h && *h ? h : ".";
    const char* c = env("XDG_CONFIG_HOME");
    const fs::path config = c && *c && c[0] == '/' ? fs::path(c) : fs::path(home) / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        std::string dir = xdgUserDir(text.str(), "XDG_PICTURES_DIR", home);
        if (!dir.empty()) return dir;
    }
    return (fs::path(home) / "Pictures").string();
}

std::string picturesFolder() {
    return picturesFolder([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

std::string reserveScreenshotFile(const std::string& folder, std::time_t now, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder '" + folder + "': " + ec.message();
        return {};
    }
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    // The first try has no suffix and the last ends in -999.
    for (int n = 1; n < 1000; ++n) {
        std::string name = std::string("stackrunner-") + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
        std::string path = (fs::path(folder) / name).string();
        // Made exclusively, so two shots in one second (or two running games) never share a file.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // The empty file stays on disk, since it is what holds the name.
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number; other failures end the search at once.
        if (errno != EEXIST) {
            error = "cannot write in '" + folder + "': " + std::strerror(errno);
            return {};
        }
    }
    error = "too many screenshots in '" + folder + "' within one second";
    return {};
}

}  // namespace sr::platform
