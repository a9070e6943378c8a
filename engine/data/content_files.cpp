/*
 * Takes content from a path to a parsed document in three separate steps, each with its own
 * limits. confinedPath resolves a relative name to a real file, readFileBounded loads a file's
 * bytes, and parseJsonText builds the document through BoundedSax and turns a stop into a line and
 * column. The steps share no state and do not call each other, so the caller chains them. Each
 * reports failure by returning false with a message in error.
 */
#include "engine/data/content_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

namespace sr {

namespace fs = std::filesystem;
using nlohmann::json;

// The checks run on the open descriptor, so they describe the very file that is read even if the
// path is replaced meanwhile. A failure before the clear leaves out untouched; one during reading
// leaves the bytes read so far.
bool readFileBounded(const fs::path& file, std::uintmax_t maxBytes, std::string& out, std::string& error) {
    // Non-blocking, so that opening a FIFO cannot hang the loader before the type check.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error = std::string("cannot open file: ") + std::strerror(errno), false;
    // Closes the descriptor on every return below, early failures included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return error = std::string("cannot read file: ") + std::strerror(errno), false;
    if (!S_ISREG(st.st_mode)) return error = "not a regular file", false;
    if (std::uintmax_t(st.st_size) > maxBytes)
        return error = "the file is larger than " + std::to_string(maxBytes >> 20) + " MiB", false;
    out.clear();
    // The size check above keeps this reservation within maxBytes. It is only a hint: the loop
    // reads until end of file, whatever fstat reported.
    out.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the call before any data arrived, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error = std::string("cannot read file: ") + std::strerror(errno), false;
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.size() + size_t(n) > maxBytes)
            return error = "the file is larger than " + std::to_string(maxBytes >> 20) + " MiB", false;
        out.append(buf, size_t(n));
    }
    return true;
}

namespace {

// Builds the document like the library's own parser, but never throws, keeps the nesting
// bounded and remembers where and why it stopped.
class BoundedSax : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<json>;
    // The false tells the base class not to throw on errors.
    explicit BoundedSax(json& root) : Base(root, false) {}

    // Objects and arrays share one counter: 512 open levels pass and the 513th opening bracket
    // ends the parse before the base stores anything for it. These methods hide the base's rather
    // than override them, which works because sax_parse is a template called with BoundedSax
    // itself.
    bool start_object(std::size_t n) {
        if (++depth_ > kMaxJsonDepth) return tooDeep();
        return Base::start_object(n);
    }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t n) {
        if (++depth_ > kMaxJsonDepth) return tooDeep();
        return Base::start_array(n);
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& lastToken, const Exception& ex) {
        failed = true;
        // The position is just past what failed: for a number, back to where it starts.
        where = ex.id == 406 && position > lastToken.size() ? position - lastToken.size() + 1 : position;
        // The library's text ends in "; last read: '...'", the file's own bytes: leave them out.
        std::string msg = ex.what();
        if (ex.id == 406) {
            what = "a number too large for a double";
        } else {
            // Drops the library's prefix, which carries its own position, since parseJsonText adds
            // line and column itself.
            auto from = msg.find("syntax error");
            what = from == std::string::npos ? "syntax error" : msg.substr(from);
            auto cut = what.find("; last read");
            if (cut != std::string::npos) what.erase(cut);
        }
        return false;
    }

    bool failed = false;
    bool deep = false;
    std::size_t where = 0;
    std::string what;

private:
    // Returning false makes the parser stop without calling parse_error, so failed and what must
    // be set here; where stays 0.
    bool tooDeep() {
        deep = true;
        failed = true;
        what = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    int depth_ = 0;
};

}  // namespace

bool parseJsonText(const std::string& text, json& out, std::string& error) {
    // Parsing into a local leaves out unchanged when the text is bad.
    json result;
    BoundedSax sax(result);
    // The parser counts the bytes it has consumed; a stop from the depth check leaves no
    // position, so it is found again by counting brackets.
    bool ok = json::sax_parse(text, &sax, json::input_format_t::json, true, false) && !sax.failed;
    if (ok) {
        out = std::move(result);
        return true;
    }
    size_t offset = 0;
    // Brackets inside strings do not nest, so strings are skipped, and a backslash skips the next
    // character so that \" does not end one. The first bracket past the limit is the one
    // BoundedSax refused.
    if (sax.deep) {
        int depth = 0;
        bool inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (inString) {
                if (c == '\\') ++i;
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxJsonDepth) {
                    offset = i;
                    break;
                }
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
    } else {
        // where counts bytes from 1, so one less is an index. In "[1,]" the stop at the closing
        // bracket has where 4, offset 3, and is reported as column 4. The clamp keeps the loop
        // below inside the text.
        offset = std::min(sax.where > 0 ? sax.where - 1 : 0, text.size());
    }
    // Columns count bytes, so a multi-byte UTF-8 character advances the column more than once.
    size_t line = 1, col = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    error = "invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + sax.what;
    return false;
}

bool confinedPath(const fs::path& root, const std::string& relative, fs::path& out, std::string& error) {
    if (relative.empty()) return error = "the path is empty", false;
    if (relative.find('\0') != std::string::npos) return error = "the path holds a NUL character", false;
    fs::path rel(relative);
    if (rel.is_absolute() || relative[0] == '/')
        return error = "'" + relative + "' is absolute; content paths are relative to the content folder", false;
    // Compares whole components: "a/../b.json" is refused even though it would stay inside, while
    // "a..b.json" passes.
    for (const auto& part : rel)
        if (part == "..")
            return error = "'" + relative + "' leads out of its folder with '..'", false;
    std::error_code ec;
    fs::path full = root / rel;
    if (!fs::exists(fs::symlink_status(full, ec)))
        return error = "'" + relative + "' does not exist", false;
    fs::path real = fs::canonical(full, ec);
    if (ec) return error = "'" + relative + "' does not exist", false;
    // The root is resolved too, so a content folder that is itself reached through a symlink still
    // matches.
    fs::path realRoot = fs::canonical(root, ec);
    if (ec) return error = "the content folder " + root.string() + " does not exist", false;
    // Inside after symlinks are followed: the real path starts with the real root.
    auto [r, p] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
    // The comparison goes component by component, so with root /data/content a file in
    // /data/content2 is refused, which a plain string prefix would let through.
    if (r != realRoot.end()) return error = "'" + relative + "' leads out of the content folder (a symlink)", false;
    if (!fs::is_regular_file(real, ec)) return error = "'" + relative + "' is not a regular file", false;
    // The caller gets the resolved path, with no symlinks left in it, not root joined with
    // relative.
    out = real;
    return true;
}

}  // namespace sr
