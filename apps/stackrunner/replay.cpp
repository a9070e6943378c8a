/*
 * Records the input of a run as lines of JSON and reads such a recording back. A recording is a
 * header with the starting conditions, one numbered line per frame with its time and events, and
 * an end line with the frame count. ReplayRecorder gathers events in pending_ until writeFrame
 * turns them into a line, so the order is open, then events and writeFrame for each frame, then
 * finish. readReplay takes the lines apart again and stops at the first one that breaks the
 * format. contentVersion stands apart: it boils a file or folder down to a short text that changes
 * with its contents.
 */
#include "apps/stackrunner/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/data/content_files.h"

namespace sr::app {

namespace fs = std::filesystem;
using json = nlohmann::json;
// Written in the order a reader expects (format first, a frame's number first).
using ojson = nlohmann::ordered_json;

namespace {

// A replay of a long session is large but bounded: an hour at 60 frames a second with a
// pointer held throughout is under 20 MB.
constexpr std::uintmax_t kMaxReplayBytes = 256u << 20;
// Applies to each content file on its own in contentVersion, not to their sum.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// A running hash: h carries over from one add to the next, so the order of the calls matters as
// much as the bytes. The multiplication is meant to wrap at 64 bits, which is well defined for
// unsigned numbers. A change to the constants changes every version text, and recordings made
// before would no longer match the same content.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void add(const std::string& s) {
        // Taken as unsigned so that a byte from 0x80 up touches just the low eight bits;
        // sign-extended, it would flip the upper ones too, and the result would depend on the
        // platform's char.
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;  // ends each part, so "ab"+"c" is not "a"+"bc"
    }
};

// These words are part of the file format. The writer puts them out and readEvent finds a kind by
// comparing with them, so renaming one makes existing replays unreadable.
const char* kindName(ReplayEvent::Kind k) {
    switch (k) {
        case ReplayEvent::Kind::Down: return "down";
        case ReplayEvent::Kind::Move: return "move";
        case ReplayEvent::Kind::Up: return "up";
        case ReplayEvent::Kind::KeyDown: return "keydown";
        case ReplayEvent::Kind::KeyUp: return "keyup";
        case ReplayEvent::Kind::Size: return "size";
        case ReplayEvent::Kind::Stick: return "stick";
        case ReplayEvent::Kind::Menu: return "menu";
        case ReplayEvent::Kind::Mute: return "mute";
        case ReplayEvent::Kind::Pause: return "pause";
    }
    return "?";
}

// Used in error messages alone; a new kind has to be added here by hand, as well as in kindName
// and in the table in readEvent.
constexpr const char* kKinds = "down, move, up, keydown, keyup, size, stick, menu, mute, pause";

// Writes the kind followed by just the values that kind uses, such as ["down", 10.0, 20.0] or
// ["mute", 1]. The other fields of the event are dropped, and readEvent insists on the same
// lengths.
ojson eventJson(const ReplayEvent& e) {
    ojson a = ojson::array({kindName(e.kind)});
    switch (e.kind) {
        case ReplayEvent::Kind::Down:
        case ReplayEvent::Kind::Move:
        case ReplayEvent::Kind::Up:
            // Widening a float to double is exact, so reading it back as a float gives the
            // position that was recorded.
            a.push_back(double(e.pos.x));
            a.push_back(double(e.pos.y));
            break;
        case ReplayEvent::Kind::KeyDown:
        case ReplayEvent::Kind::KeyUp: a.push_back(e.key); break;
        case ReplayEvent::Kind::Size:
            a.push_back(e.size.x);
            a.push_back(e.size.y);
            break;
        case ReplayEvent::Kind::Stick: a.push_back(double(e.value)); break;
        case ReplayEvent::Kind::Menu:
        case ReplayEvent::Kind::Mute:
        // Written as a number because readEvent takes the integers 0 and 1 here and refuses true
        // and false.
        case ReplayEvent::Kind::Pause: a.push_back(e.on ? 1 : 0); break;
    }
    return a;
}

// The counterpart of eventJson. The returns of the form error = ..., false use the comma operator:
// the message is stored first, then false is returned. The caller puts the frame and event number
// in front of the message.
bool readEvent(const json& a, ReplayEvent& e, std::string& error) {
    if (!a.is_array() || a.empty() || !a[0].is_string())
        return error = "expected [kind, ...] with kind one of " + std::string(kKinds), false;
    const std::string kind = a[0].get<std::string>();
    // A kind left out of this table could be recorded but would be refused as unknown on reading.
    static const ReplayEvent::Kind all[] = {ReplayEvent::Kind::Down,    ReplayEvent::Kind::Move,
                                            ReplayEvent::Kind::Up,      ReplayEvent::Kind::KeyDown,
                                            ReplayEvent::Kind::KeyUp,   ReplayEvent::Kind::Size,
                                            ReplayEvent::Kind::Stick,   ReplayEvent::Kind::Menu,
                                            ReplayEvent::Kind::Mute,    ReplayEvent::Kind::Pause};
    auto it = std::find_if(std::begin(all), std::end(all), [&](ReplayEvent::Kind k) { return kind == kindName(k); });
    if (it == std::end(all)) return error = "unknown kind '" + kind + "' (expected " + kKinds + ")", false;
    e.kind = *it;
    // Checks the exact length, kind included, before the cases index into the array; a const json
    // array must not be read past its end.
    auto count = [&](size_t n, const char* shape) {
        if (a.size() == n) return true;
        error = "\"" + kind + "\" is " + shape;
        return false;
    };
    switch (e.kind) {
        case ReplayEvent::Kind::Down:
        case ReplayEvent::Kind::Move:
        case ReplayEvent::Kind::Up:
            if (!count(3, "[kind, x, y]")) return false;
            // Written as "not within the limit" rather than "beyond it", so a value that compares
            // false with everything, as NaN does, would be refused too.
            for (int i = 1; i <= 2; ++i)
                if (!a[size_t(i)].is_number() || !(std::abs(a[size_t(i)].get<double>()) <= 1e7))
                    return error = "\"" + kind + "\" needs x and y in pixels (at most 1e7 either way)", false;
            e.pos = {a[1].get<float>(), a[2].get<float>()};
            return true;
        case ReplayEvent::Kind::KeyDown:
        case ReplayEvent::Kind::KeyUp:
            if (!count(2, "[kind, key name]")) return false;
            if (!a[1].is_string() || a[1].get<std::string>().empty() || a[1].get<std::string>().size() > 64)
                return error = "\"" + kind + "\" needs a key name such as \"right\"", false;
            e.key = a[1].get<std::string>();
            return true;
        case ReplayEvent::Kind::Size:
            if (!count(3, "[size, width, height]")) return false;
            // Compared as 64-bit before the narrowing to int below, so a number too large for int
            // is refused instead of being cut down to one that fits.
            for (int i = 1; i <= 2; ++i)
                if (!a[size_t(i)].is_number_integer() || a[size_t(i)].get<int64_t>() < 1 ||
                    a[size_t(i)].get<int64_t>() > 16384)
                    return error = "\"size\" needs a width and height from 1 to 16384 pixels", false;
            e.size = {a[1].get<int>(), a[2].get<int>()};
            return true;
        case ReplayEvent::Kind::Stick:
            if (!count(2, "[stick, x]")) return false;
            if (!a[1].is_number() || !(std::abs(a[1].get<double>()) <= 1.0))
                return error = "\"stick\" needs a position from -1 to 1", false;
            e.value = a[1].get<float>();
            return true;
        case ReplayEvent::Kind::Menu:
        case ReplayEvent::Kind::Mute:
        case ReplayEvent::Kind::Pause:
            if (!count(2, "[kind, 0 or 1]")) return false;
            if (!a[1].is_number_integer() || (a[1].get<int64_t>() != 0 && a[1].get<int64_t>() != 1))
                return error = "\"" + kind + "\" needs 0 (off) or 1 (on)", false;
            e.on = a[1].get<int64_t>() == 1;
            return true;
    }
    return false;
}

// The fields written here and the names known to readHeader must stay in step, since the reader
// refuses a field it does not know.
ojson headerJson(const ReplaySetup& s) {
    ojson h;
    h["stackrunner_replay"] = s.format;
    h["program"] = s.program;
    h["content"] = s.content;
    // A run names either a scene index or a scene file with its version; readHeader refuses a
    // header with both.
    if (s.sceneFile.empty()) {
        h["scene"] = s.scene;
    } else {
        h["scene_file"] = s.sceneFile;
        h["scene_file_version"] = s.sceneFileVersion;
    }
    if (s.seed) h["seed"] = *s.seed;
    h["size"] = {s.width, s.height};
    if (s.dt) h["dt"] = *s.dt;
    h["ads"] = {{"settings", s.ads}, {"drawn", s.adsDrawn}, {"close_themselves", s.adsCloseThemselves}};
    h["clock"] = s.localClock;
    // Starts as an empty object, not a null value, so that a run without saves writes {} and
    // passes the reader's object check.
    ojson saves = ojson::object();
    for (const auto& e : s.saves) {
        // The JSON type carries the stored type: the integer 5 and the text "5" come back as
        // different saves.
        if (const auto* i = std::get_if<std::int32_t>(&e.value))
            saves[e.key] = *i;
        else
            saves[e.key] = std::get<std::string>(e.value);
    }
    h["saves"] = saves;
    return h;
}

// Checks each field before storing it. Ad settings and saves are appended, so s has to start out
// fresh, as it does in readReplay. Tests with contains come before each lookup because operator[]
// on a const json object must not be given an absent key.
bool readHeader(const json& h, ReplaySetup& s, std::string& error) {
    if (!h.is_object() || !h.contains("stackrunner_replay"))
        return error = "not a stackrunner replay (its first line has no \"stackrunner_replay\" format number)", false;
    const json& f = h["stackrunner_replay"];
    if (!f.is_number_integer() || f.get<int64_t>() < 1)
        return error = "\"stackrunner_replay\" must be a format number (1 or more)", false;
    // Tested ahead of the field names, so that a newer format is reported as newer and not as an
    // unknown field it may have added.
    if (f.get<int64_t>() > kReplayFormat)
        return error = "replay format " + std::to_string(f.get<int64_t>()) + " is newer than this program reads (" +
                       std::to_string(kReplayFormat) + "); play it with a newer stackrunner",
               false;
    s.format = int(f.get<int64_t>());
    static const char* known[] = {"stackrunner_replay", "program", "content", "scene", "scene_file",
                                  "scene_file_version", "seed", "size", "dt", "ads", "clock", "saves"};
    // A field the reader would ignore could change what is played, so a misspelt or foreign name
    // stops the reading.
    for (auto it = h.begin(); it != h.end(); ++it) {
        const std::string& k = it.key();
        if (std::find_if(std::begin(known), std::end(known), [&](const char* n) { return k == n; }) == std::end(known))
            return error = "unknown header field \"" + k + "\"", false;
    }
    // Gives false only after setting error, so callers can pass the failure straight on. An empty
    // text is refused like a wrong type.
    auto text = [&](const char* key, std::string& out, bool needed) {
        if (!h.contains(key)) {
            if (needed) error = "the header has no \"" + std::string(key) + "\"";
            return !needed;
        }
        if (!h[key].is_string() || h[key].get<std::string>().empty())
            return error = "\"" + std::string(key) + "\" must be a non-empty text", false;
        out = h[key].get<std::string>();
        return true;
    };
    if (!text("program", s.program, true) || !text("content", s.content, true)) return false;
    if (h.contains("scene_file")) {
        if (h.contains("scene")) return error = "the header names both \"scene\" and \"scene_file\"", false;
        if (!text("scene_file", s.sceneFile, true) || !text("scene_file_version", s.sceneFileVersion, true))
            return false;
        // Marks that the scene comes from sceneFile; an index read from a header is 0 or more, so
        // the two can't be confused.
        s.scene = -1;
    } else {
        if (!h.contains("scene") || !h["scene"].is_number_integer() || h["scene"].get<int64_t>() < 0 ||
            h["scene"].get<int64_t>() > 1000000)
            return error = "\"scene\" must be a scene index (0 or more)", false;
        s.scene = h["scene"].get<int>();
    }
    if (h.contains("seed")) {
        if (!h["seed"].is_number_integer() || h["seed"].get<int64_t>() < 0 || h["seed"].get<int64_t>() > INT32_MAX)
            return error = "\"seed\" must be a whole number from 0 to 2147483647", false;
        s.seed = h["seed"].get<int>();
    }
    // A null pointer stands for an absent field, and the short-circuit tests below rely on
    // checking it first.
    const json* size = h.contains("size") ? &h["size"] : nullptr;
    if (!size || !size->is_array() || size->size() != 2 || !(*size)[0].is_number_integer() ||
        !(*size)[1].is_number_integer() || (*size)[0].get<int64_t>() < 16 || (*size)[1].get<int64_t>() < 16 ||
        (*size)[0].get<int64_t>() > 16384 || (*size)[1].get<int64_t>() > 16384)
        return error = "\"size\" must be [width, height] in pixels, 16 to 16384", false;
    s.width = (*size)[0].get<int>();
    s.height = (*size)[1].get<int>();
    if (h.contains("dt")) {
        if (!h["dt"].is_number() || !(h["dt"].get<double>() >= 0.0001 && h["dt"].get<double>() <= 1.0))
            return error = "\"dt\" must be a frame time from 0.0001 to 1 seconds", false;
        s.dt = h["dt"].get<double>();
    }
    const json* ads = h.contains("ads") ? &h["ads"] : nullptr;
    // With the three names known to be there, a size other than 3 means an extra field, which is
    // refused as in the header itself.
    if (!ads || !ads->is_object() || !ads->contains("settings") || !(*ads)["settings"].is_array() ||
        !ads->contains("drawn") || !(*ads)["drawn"].is_boolean() || !ads->contains("close_themselves") ||
        !(*ads)["close_themselves"].is_boolean() || ads->size() != 3)
        return error = "\"ads\" must be {\"settings\": [...], \"drawn\": true|false, \"close_themselves\": true|false}", false;
    for (const auto& a : (*ads)["settings"]) {
        if (!a.is_string()) return error = "\"ads\" settings must be texts such as \"fill=0\"", false;
        s.ads.push_back(a.get<std::string>());
    }
    s.adsDrawn = (*ads)["drawn"].get<bool>();
    s.adsCloseThemselves = (*ads)["close_themselves"].get<bool>();
    if (!h.contains("clock") || !h["clock"].is_number_integer())
        return error = "\"clock\" must be the local time in whole seconds", false;
    s.localClock = h["clock"].get<int64_t>();
    if (!h.contains("saves") || !h["saves"].is_object())
        return error = "\"saves\" must be an object of saved keys and values", false;
    for (auto& [k, v] : h["saves"].items()) {
        if (v.is_number_integer() && v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX)
            s.saves.push_back({k, std::int32_t(v.get<int64_t>())});
        else if (v.is_string())
            s.saves.push_back({k, v.get<std::string>()});
        else
            return error = "saved key \"" + k + "\" must hold a 32-bit whole number or a text", false;
    }
    return true;
}

}  // namespace

// Returns 16 hex digits, or an empty text with error set. Names are hashed along with the bytes,
// so renaming a file changes the version even when its contents stay the same.
std::string contentVersion(const fs::path& path, std::string& error) {
    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> files;
    if (fs::is_regular_file(path, ec)) {
        // A single file goes in under its bare name, so the folder it lies in has no effect on the
        // version.
        files.push_back({path.filename().generic_string(), path});
    } else {
        fs::recursive_directory_iterator it(path, ec), end;
        if (ec) return error = "cannot read '" + path.string() + "': " + ec.message(), std::string();
        for (; it != end; it.increment(ec)) {
            if (ec) return error = "cannot read '" + path.string() + "': " + ec.message(), std::string();
            // Paths relative to the root, with forward slashes, keep the version the same wherever
            // the folder lies and whichever separator the platform uses.
            if (it->is_regular_file(ec)) files.push_back({fs::relative(it->path(), path, ec).generic_string(), it->path()});
        }
    }
    // Directory iteration comes in no set order, and the hash depends on order, so the names are
    // sorted first.
    std::sort(files.begin(), files.end());
    Fnv fnv;
    for (const auto& [name, file] : files) {
        std::string bytes;
        if (!readFileBounded(file, kMaxFileBytes, bytes, error)) return error = file.string() + ": " + error, std::string();
        fnv.add(name);
        fnv.add(bytes);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv.h));
    return text;
}

// Reads the whole file into memory, then goes through it line by line: the header, frames numbered
// from 0, the end line. On failure out may already hold the header and the frames before the bad
// line, so it is of use only when this returns true.
bool readReplay(const std::string& file, Replay& out, std::string& error) {
    std::string bytes, err;
    if (!readFileBounded(file, kMaxReplayBytes, bytes, err)) return error = file + ": " + err, false;
    out = Replay{};
    size_t pos = 0, line = 0;
    bool ended = false;
    // Holds line by reference, so each message names the line being read when it is called.
    auto fail = [&](const std::string& what) {
        error = file + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        std::string text = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // A newline at the very end puts pos at the size and ends the loop, so it does not count
        // as an extra empty line. A last line without a newline is read as well.
        pos = nl == std::string::npos ? bytes.size() : nl + 1;
        ++line;
        // Accepts a file whose line ends were turned into CR LF by an editor or a transfer.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) return fail(line == 1 ? "an empty line where the header should be" : "an empty line");
        if (ended) return fail("text after the end line");
        json j;
        if (!parseJsonText(text, j, err)) {
            // One line holds one JSON value: its "line 1" is this line.
            const std::string lead = "invalid JSON at line 1, ";
            if (err.rfind(lead, 0) == 0) err = "invalid JSON at " + err.substr(lead.size());
            return fail(err);
        }
        if (line == 1) {
            if (!readHeader(j, out.setup, err)) return fail(err);
            continue;
        }
        if (!j.is_object()) return fail("expected a frame {\"f\", \"dt\", \"in\"} or the end {\"end\"}");
        if (j.contains("end")) {
            if (j.size() != 1 || !j["end"].is_number_integer())
                return fail("the end line is {\"end\": number of frames}");
            // Together with the frame numbers, the count shows that no line was lost between
            // recording and playing.
            if (j["end"].get<int64_t>() != int64_t(out.frames.size()))
                return fail("the end line counts " + std::to_string(j["end"].get<int64_t>()) + " frames, the file has " +
                            std::to_string(out.frames.size()));
            ended = true;
            continue;
        }
        for (auto& [k, v] : j.items())
            if (k != "f" && k != "dt" && k != "in") return fail("unknown frame field \"" + k + "\"");
        // The frames read so far give the next number: after frames 0 and 1 the line must say 2,
        // so a dropped, doubled or swapped line is caught at once.
        const size_t expected = out.frames.size();
        if (!j.contains("f") || !j["f"].is_number_integer())
            return fail("a frame needs its number \"f\" (" + std::to_string(expected) + " here)");
        if (j["f"].get<int64_t>() != int64_t(expected))
            return fail("frame " + std::to_string(expected) + " expected, found frame " +
                        std::to_string(j["f"].get<int64_t>()) + " (lines missing or out of order)");
        ReplayFrame frame;
        if (!j.contains("dt") || !j["dt"].is_number() || !(j["dt"].get<double>() >= 0.0 && j["dt"].get<double>() <= 60.0))
            return fail("frame " + std::to_string(expected) + ": \"dt\" must be its time in seconds (0 to 60)");
        frame.dt = j["dt"].get<float>();
        // The recorder leaves "in" out of a frame without events, so its absence is normal and
        // gives an empty list.
        if (j.contains("in")) {
            if (!j["in"].is_array()) return fail("frame " + std::to_string(expected) + ": \"in\" must be a list of events");
            for (size_t i = 0; i < j["in"].size(); ++i) {
                ReplayEvent e;
                if (!readEvent(j["in"][i], e, err))
                    return fail("frame " + std::to_string(expected) + ", event " + std::to_string(i) + ": " + err);
                frame.events.push_back(std::move(e));
            }
        }
        out.frames.push_back(std::move(frame));
    }
    if (line == 0) return error = file + ": empty; a replay starts with its header line", false;
    // Since finish writes the end line, a run that stopped before it leaves a file whose frames
    // all parse but which is still refused here.
    if (!ended)
        return fail("the replay stops after frame " + std::to_string(out.frames.size()) +
                    " without its end line (the recording was cut off)");
    return true;
}

// Comes before the first writeFrame, as the header has to be the first line. The name is kept for
// the message in finish.
bool ReplayRecorder::open(const std::string& file, const ReplaySetup& setup, std::string& error) {
    file_ = file;
    out_.open(file, std::ios::binary | std::ios::trunc);
    // dump with -1 puts the value on one line and escapes newlines within texts, which the
    // reader's splitting by line depends on. The replace handler swaps invalid UTF-8 for a
    // substitute character where the default would throw. Binary mode keeps '\n' a single byte on
    // each platform.
    if (!out_ || !(out_ << headerJson(setup).dump(-1, ' ', false, ojson::error_handler_t::replace) << '\n'))
        return error = "--record: cannot write '" + file + "'", false;
    return true;
}

// Queues an input event for the frame that the next writeFrame closes.
void ReplayRecorder::fed(Kind kind, glm::vec2 pos, const std::string& key, glm::ivec2 size) {
    ReplayEvent e;
    switch (kind) {
        case Kind::PointerDown: e.kind = ReplayEvent::Kind::Down; break;
        case Kind::PointerMove:
            // Moves in a row only leave the last position.
            if (!pending_.empty() && pending_.back().kind == ReplayEvent::Kind::Move) {
                // Only neighbours merge: move, move, down leaves two events, while move, down,
                // move keeps all three, so the position at the press is not lost.
                pending_.back().pos = pos;
                return;
            }
            e.kind = ReplayEvent::Kind::Move;
            break;
        case Kind::PointerUp: e.kind = ReplayEvent::Kind::Up; break;
        case Kind::KeyDown: e.kind = ReplayEvent::Kind::KeyDown; break;
        case Kind::KeyUp: e.kind = ReplayEvent::Kind::KeyUp; break;
        case Kind::ScreenSize: e.kind = ReplayEvent::Kind::Size; break;
    }
    // All three are copied whatever the kind; eventJson later writes just the ones that belong to
    // it.
    e.pos = pos;
    e.key = key;
    e.size = size;
    pending_.push_back(std::move(e));
}

// Records changes alone: a stick held at 0.5 for a hundred frames gives one event, so the value
// stands until the next stick event.
void ReplayRecorder::stick(float x) {
    if (x == stick_) return;
    stick_ = x;
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Stick;
    e.value = x;
    pending_.push_back(e);
}

// Meant for the menu, mute and pause kinds: just the on flag is filled in, and another kind would
// be written with its default values.
void ReplayRecorder::action(ReplayEvent::Kind kind, bool on) {
    ReplayEvent e;
    e.kind = kind;
    e.on = on;
    pending_.push_back(e);
}

// Closes one frame: what was queued since the last call becomes this frame's events. A frame
// without events still gets its line, because the reader needs its time and an unbroken count. A
// failed write is not reported here, but the stream stays in its failed state and finish sees it.
void ReplayRecorder::writeFrame(float dt) {
    ojson f = {{"f", frames_}, {"dt", double(dt)}};
    if (!pending_.empty()) {
        ojson in = ojson::array();
        for (const auto& e : pending_) in.push_back(eventJson(e));
        f["in"] = std::move(in);
    }
    // Flushed each frame: a run that crashes leaves every frame up to it (and tools can follow).
    out_ << f.dump(-1, ' ', false, ojson::error_handler_t::replace) << '\n' << std::flush;
    // Without the clear, the same events would be written again with the next frame.
    pending_.clear();
    ++frames_;
}

// Completes the recording; no frame may follow, as the reader refuses text after the end line. The
// flag is set before the writing, so a further call returns true and adds no second end line, and
// the first call is the one that tells of a failure.
bool ReplayRecorder::finish(std::string& error) {
    if (finished_) return true;
    finished_ = true;
    out_ << ojson{{"end", frames_}}.dump() << '\n';
    // Closing pushes out what is still buffered, so the test after it also catches a disk that
    // fills up at the last moment.
    out_.close();
    if (!out_) return error = "--record: cannot write '" + file_ + "'", false;
    return true;
}

}  // namespace sr::app
