/*
 * Lists, sets and deletes the saved keys of one data folder, driven by command-line words.
 * runPrefsCommand sorts options from plain words, picks the verb and hands over to a function that
 * opens its own PrefsStore and returns the exit code. The key table in saved:: gives each known
 * key its form and range, which setKey checks before a write and describe uses to decode a value
 * for display. The three functions that change the store first ask refuseIfNotPersistent, so
 * nothing is reported as done that would not be kept. No state is held between calls.
 */
#include "apps/stackrunner/prefs_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/prefs/base64.h"
#include "engine/prefs/date_text.h"
#include "engine/prefs/prefs_store.h"
#include "engine/prefs/prefs_values.h"
#include "game/levels/saved_progress.h"

namespace sr {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: stackrunner prefs [--data-dir DIR]                 list every key and value\n"
    "       stackrunner prefs [--data-dir DIR] set KEY int:N   set an integer\n"
    "       stackrunner prefs [--data-dir DIR] set KEY text:S  set a text\n"
    "       stackrunner prefs [--data-dir DIR] unset KEY       delete one key\n"
    "       stackrunner prefs [--data-dir DIR] clear           delete every key\n"
    "set refuses a key the game does not keep and a value outside its key's range or form;\n"
    "add --force to write it anyway, for testing.\n";

// Returns the exit code, so a caller reports and leaves in one statement.
int badArguments(std::ostream& err, const std::string& message) {
    err << "stackrunner: prefs: " << message << "\n" << kUsage;
    return 2;
}

// Makes a stored text printable on one line: a newline becomes \x0a and a quote or backslash gets
// a backslash in front. Bytes from 0x80 up pass unchanged, which keeps UTF-8 readable. The loop
// variable has to be unsigned: as a negative char such a byte would pass the c < 0x20 test and be
// escaped.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string list(const std::vector<std::int32_t>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "]";
}

// Flooring to the day, rather than truncating, keeps the remainder from going negative before
// 1970: one second before the epoch is the previous day at 23:59:59.
std::string isoDate(LocalSeconds t) {
    auto day = std::chrono::floor<std::chrono::days>(t);
    std::chrono::year_month_day ymd{day};
    std::chrono::hh_mm_ss hms{t - day};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return buf;
}

// The article is part of each name because the callers build sentences with it, such as "holds an
// integer" or "the game wants a text".
const char* formName(saved::Form form) {
    switch (form) {
        case saved::Form::Integer: return "an integer";
        case saved::Form::Boolean: return "a boolean (integer 1 or 0)";
        case saved::Form::Text: return "a text";
        case saved::Form::DateText: return "a date text";
        case saved::Form::IntArray: return "an integer array (Base64 text)";
    }
    return "?";
}

// The integer-array form, checked without the game's error log line for a corrupt value.
bool isIntArrayText(std::string_view text) {
    // One marker byte, then four bytes for each integer: 5 bytes hold one value, 9 hold two, the
    // marker alone is an empty array, and 6 fail the remainder test. The empty check must come
    // first, since size() - 1 would wrap and [0] would read past the end.
    auto bytes = base64Decode(text);
    return bytes && !bytes->empty() && (bytes->size() - 1) % 4 == 0 && (*bytes)[0] == kIntArrayMarker;
}

// Booleans are stored as integers, so both forms are written with int:N and expect a number in the
// store.
bool wantsInteger(saved::Form form) { return form == saved::Form::Integer || form == saved::Form::Boolean; }

// One stored value as the game reads it.
std::string describe(const PrefsStore::Entry& entry, const saved::KeyInfo* info) {
    const auto* number = std::get_if<std::int32_t>(&entry.value);
    const auto* text = std::get_if<std::string>(&entry.value);
    if (!info) return number ? std::to_string(*number) : quote(*text) + "  (not a key the game uses)";
    // Settles the stored type before the switch below: past this point number is set for the
    // integer and boolean forms and text for the others, so the cases dereference them without a
    // check.
    if (wantsInteger(info->form) != (number != nullptr)) {
        std::string stored = number ? "integer " + std::to_string(*number) : "text " + quote(*text);
        return stored + "  (wrong type: the game wants " + formName(info->form) + ")";
    }
    switch (info->form) {
        case saved::Form::Integer: return std::to_string(*number);
        case saved::Form::Boolean:
            // Just 1 counts as true. Another number, say 2, reads as false and is shown with what
            // is stored, so that it stands out from a plain 0.
            return *number == 1 ? "true" : *number == 0 ? "false" : "false  (stored " + std::to_string(*number) + ")";
        case saved::Form::Text: return quote(*text);
        case saved::Form::DateText: {
            // Parsing follows the current locale, so the same stored text can be a date on one
            // machine and fail to parse on another. The locale's name is printed for that reason.
            auto culture = DateTextCulture::current();
            if (auto t = culture.parse(*text)) return quote(*text) + "  (" + isoDate(*t) + ")";
            return quote(*text) + "  (does not parse in locale " + culture.name() + ": no away-time reward)";
        }
        case saved::Form::IntArray: {
            if (auto values = decodeIntArray(*text, entry.key)) return list(*values);
            return "[]  (malformed: stored " + quote(*text) + ")";
        }
    }
    return "?";
}

int listKeys(const fs::path& dataDir, std::ostream& out) {
    fs::path file = dataDir / PrefsStore::kFileName;
    std::vector<PrefsStore::Entry> entries;
    // The store is opened only when its file is there. Otherwise entries stays empty and the table
    // below still lists each of the game's keys as absent.
    if (fs::exists(file)) {
        PrefsStore store(dataDir);
        const auto& report = store.openReport();
        if (report.recovered) out << "note: the database was damaged; kept as " << report.keptAs.string() << "\n";
        if (!report.persistent) out << "note: could not open " << file.string() << ": " << report.problem << "\n";
        entries = store.entries();
        out << "saved progress in " << file.string() << "\n";
    } else {
        out << "no saved progress in " << dataDir.string() << " (no " << PrefsStore::kFileName << ")\n";
    }
    // The width has to cover the table's keys and the stored ones alike: pad subtracts a key's
    // size from it, and a longer key would wrap the unsigned difference into a huge count of
    // spaces.
    size_t width = 0;
    for (const auto& info : saved::Keys) width = std::max(width, info.key.size());
    for (const auto& e : entries) width = std::max(width, e.key.size());
    auto pad = [&](std::string_view key) { return std::string(key) + std::string(width - key.size(), ' '); };
    // The game's keys first, in the order of the key table, then any others.
    for (const auto& info : saved::Keys)
        for (const auto& e : entries)
            if (e.key == info.key) out << pad(e.key) << " = " << describe(e, &info) << "\n";
    for (const auto& e : entries)
        if (!saved::findKey(e.key)) out << pad(e.key) << " = " << describe(e, nullptr) << "\n";
    for (const auto& info : saved::Keys) {
        bool present = false;
        for (const auto& e : entries) present = present || e.key == info.key;
        // Three spaces take the place of " = " so that the notes line up with the values above.
        if (!present) out << pad(info.key) << "   (absent: " << info.whenAbsent << ")\n";
    }
    return 0;
}

// An open store that keeps what is written, or nothing after telling why.
std::optional<int> refuseIfNotPersistent(const PrefsStore& store, std::ostream& err) {
    // An empty result means go on; a number is the exit code the caller returns at once.
    if (store.openReport().persistent) return std::nullopt;
    err << "stackrunner: prefs: cannot write: " << store.openReport().problem << "\n";
    return 1;
}

// Runs in three stages: parse the value, check it against the key table, then open the store and
// write. Since the store is opened last, a refused argument leaves the data folder untouched.
int setKey(const fs::path& dataDir, const std::string& key, const std::string& value, bool force, std::ostream& out,
           std::ostream& err) {
    if (key.empty()) return badArguments(err, "the key is empty");
    // --force writes what the checks below would refuse, for testing the game against it.
    auto refuse = [&](const std::string& message) {
        // Without --force this gives the exit code to return; with it, a warning is printed and
        // the empty result lets the caller carry on.
        if (!force) return std::optional<int>(badArguments(err, message + " (--force writes it anyway)"));
        err << "stackrunner: prefs: warning: " << message << "; written anyway (--force)\n";
        return std::optional<int>();
    };
    std::optional<std::int32_t> number;
    std::optional<std::string> text;
    if (value.rfind("int:", 0) == 0) {
        std::string_view digits(value.data() + 4, value.size() - 4);
        std::int32_t n = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // from_chars stops at the first character it can't use, so the end test is what refuses
        // "12x". A number past 32 bits, such as 2147483648, comes back as an error code, and "+5"
        // fails because a leading plus is not accepted.
        if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size())
            return badArguments(err, "\"" + std::string(digits) + "\" is not a signed 32-bit integer");
        number = n;
    } else if (value.rfind("text:", 0) == 0) {
        text = value.substr(5);
    } else {
        return badArguments(err, "the value must be int:N or text:S, not \"" + value + "\"");
    }
    const auto* info = saved::findKey(key);
    // With --force an unknown key goes through with info null. The checks after this one each test
    // info first and so are skipped, and the key takes an integer or a text.
    if (!info) {
        if (auto code = refuse("\"" + key + "\" is not a key the game keeps")) return *code;
    }
    // A type mismatch goes straight to badArguments rather than through refuse, so --force does
    // not get past it for a known key.
    if (info && wantsInteger(info->form) != number.has_value())
        return badArguments(err, "\"" + key + "\" holds " + formName(info->form) + "; use " +
                                     (wantsInteger(info->form) ? "int:N" : "text:S"));
    // A value the game would misread is refused: out of the key's range, or not its stored form.
    if (info && number && (*number < info->min || *number > info->max))
        if (auto code = refuse("\"" + key + "\" holds " + formName(info->form) + " from " +
                                     std::to_string(info->min) + " to " + std::to_string(info->max) + ", not " +
                                     std::to_string(*number)))
            return *code;
    if (info && text && info->form == saved::Form::IntArray && !isIntArrayText(*text))
        if (auto code = refuse("\"" + key + "\" holds " + formName(info->form) + ", such as " +
                                     encodeIntArray(std::vector<std::int32_t>{0}) + " for [0]; \"" + *text +
                                     "\" is not one"))
            return *code;
    if (info && text && info->form == saved::Form::DateText && !DateTextCulture::current().parse(*text)) {
        auto culture = DateTextCulture::current();
        if (auto code = refuse("\"" + key + "\" holds " + formName(info->form) + " of locale " + culture.name() +
                               ", such as \"" + culture.format(localNow()) + "\"; \"" + *text + "\" is not one"))
            return *code;
    }
    PrefsStore store(dataDir);
    if (auto code = refuseIfNotPersistent(store, err)) return *code;
    // Exactly one of number and text is set by now, as the parsing above returns on anything else.
    bool ok = number ? store.setInt(key, *number) : store.setString(key, *text);
    if (!ok) {
        err << "stackrunner: prefs: could not write " << key << "\n";
        return 1;
    }
    // Prints the value through the same decoding as the listing, so a forced value shows here how
    // it will be read.
    out << key << " = " << describe({key, number ? PrefsStore::Value(*number) : PrefsStore::Value(*text)}, info)
        << "\n";
    return 0;
}

// The key is not looked up in the key table, so one written with --force can be removed again. A
// key that was not set counts as success.
int unsetKey(const fs::path& dataDir, const std::string& key, std::ostream& out, std::ostream& err) {
    PrefsStore store(dataDir);
    if (auto code = refuseIfNotPersistent(store, err)) return *code;
    if (!store.hasKey(key)) {
        out << key << " was not set\n";
        return 0;
    }
    if (!store.deleteKey(key)) {
        err << "stackrunner: prefs: could not delete " << key << "\n";
        return 1;
    }
    out << "deleted " << key << "\n";
    return 0;
}

int clearAll(const fs::path& dataDir, std::ostream& out, std::ostream& err) {
    PrefsStore store(dataDir);
    if (auto code = refuseIfNotPersistent(store, err)) return *code;
    // Counted before the delete, as the entries are gone afterwards.
    size_t count = store.entries().size();
    if (!store.deleteAll()) {
        err << "stackrunner: prefs: could not delete the keys\n";
        return 1;
    }
    out << "deleted " << count << (count == 1 ? " key\n" : " keys\n");
    return 0;
}

}  // namespace

int runPrefsCommand(const std::vector<std::string>& argsIn, const std::string& dataDirIn, std::ostream& out,
                    std::ostream& err) {
    std::vector<std::string> args;
    std::string dataDir = dataDirIn;
    bool force = false;
    // Options may stand anywhere among the words, and the last data folder given wins. What is
    // left keeps its order in args, as verb, key and value. A text that looks like an option still
    // arrives intact, because its word starts with "text:".
    for (size_t i = 0; i < argsIn.size(); ++i) {
        const std::string& a = argsIn[i];
        if (i == 0 && a == "prefs") continue;
        if (a == "--data-dir") {
            if (i + 1 == argsIn.size()) return badArguments(err, "--data-dir needs a folder");
            dataDir = argsIn[++i];
        } else if (a.rfind("--data-dir=", 0) == 0) {
            dataDir = a.substr(11);
        } else if (a == "--force") {
            force = true;
        } else {
            args.push_back(a);
        }
    }
    // Help is answered before the folder check, so it works with no data folder.
    if (!args.empty() && (args[0] == "help" || args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (dataDir.empty()) return badArguments(err, "no data folder given");
    if (args.empty()) return listKeys(dataDir, out);
    const std::string& verb = args[0];
    if (verb == "set") {
        if (args.size() != 3) return badArguments(err, "set takes KEY and VALUE");
        return setKey(dataDir, args[1], args[2], force, out, err);
    }
    // Tested once here, after set has returned, so that --force can't seem to mean something for
    // the deleting verbs.
    if (force) return badArguments(err, "--force is for set");
    if (verb == "unset") {
        if (args.size() != 2) return badArguments(err, "unset takes KEY");
        return unsetKey(dataDir, args[1], out, err);
    }
    if (verb == "clear") {
        if (args.size() != 1) return badArguments(err, "clear takes no arguments");
        return clearAll(dataDir, out, err);
    }
    return badArguments(err, "unknown command \"" + verb + "\"");
}

}  // namespace sr
