/*
 * Turns the program's arguments into an Options record or a single error message, and holds the
 * help texts. parseOptions works in three steps: it splits "--option=value" into two entries,
 * walks the entries while checking each value on its own, and last checks which options go
 * together, since they may come in any order. The name lists serve the splitting, the command
 * lookup and the spelling hints, so a new option needs both a list entry and a branch in the walk.
 * After a failure the record may be partly filled.
 */
#include "apps/stackrunner/options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "platform/sdk/house_ad_network.h"

namespace sr::app {

// The manual page is made from this text by its layout, so the layout is a format to keep:
// headings are unindented and end in a colon, terms are indented by two spaces, at least two
// spaces part a term from its text, and continuation lines are indented deeper. With a single
// space before the text, the whole line would become the term.
const char* usageText() {
    return R"(usage: stackrunner [command] [options]

commands:
  (none)                 play the game (in a window, or headless with --headless)
  validate [DIR]         check every scene and template of DIR (default: the content folder)
  prefs                  print the saved progress; also: prefs set KEY int:N|text:S,
                         prefs unset KEY, prefs clear
  notifications          list the local notifications scheduled in the data folder
  bot [--scene N | --seed S] [--runs K] [--check]
                         play levels headless with the bot, one JSON line per run
  map (--scene N | --seed S) --png FILE
                         draw a top-down picture of a level's whole track
  help [COMMAND]         this text, or what COMMAND does (also: COMMAND --help)

options:
  --headless             run without window or sound
  --scene N              start in scene N of the scene list
  --scene-file PATH      start in the scene in PATH
  --seed S               play the generated level built from seed S (0 or more), on a scratch
                         save in memory: the saved progress is neither read nor written
  --frames N             stop after N frames
  --seconds S            stop after S seconds of game time
  --dt S                 fixed frame time in seconds (headless default 1/60)
  --input FILE           play a scripted timeline of pointer and key events (JSON)
  --record FILE          write a replay of the run: what reached the game, frame by frame
  --replay FILE          play a replay headless, frame for frame, to the same outcome (with
                         --screenshot: drawn offscreen, the last frame written)
  --size WxH             screen size in pixels (default 1080x1920)
  --data-dir DIR         where saves live (default: the per-user data folder)
  --report FILE|-        write a JSON summary at exit (- for standard output)
  --screenshot FILE.png  render with the real renderer and write the last frame
  --overlay              start with the frame-time overlay (and its development lines) on
  --fullscreen           open fullscreen this time (the window setting kept is not changed)
  --windowed             open in a window this time
  --content DIR          the content folder (default: the one shipped with the game)
  --ads SETTINGS         how the house ads behave, over their authored settings: key=value
                         pairs split by ';' (fill=0..1, latency=S, reward_time=S,
                         close_after=S, error=none|load|show, watch=S, replies=open,close,
                         reward,error, gap=S, seed=N); may be given more than once
  --help                 this text
  --version              the program's version and the libraries it runs on

Every option that takes a value may be written --option=value as well.
Exit code 0 for a normal run, 2 for bad arguments or bad content.
)";
}

// Returns nullptr for a name without a text, which parseOptions uses to refuse "help" with an
// unknown command. "bot" has none here because main passes its help on to the bot command.
const char* commandHelpText(const std::string& command) {
    if (command == "validate")
        return R"(usage: stackrunner validate [DIR]

Checks every file of the content folder DIR (default: the one shipped with the game): scenes,
templates, assets, sounds, icons and settings, referenced or not. Prints every error with its
file and place, and exits with 2 when there is one.
)";
    if (command == "prefs")
        return R"(usage: stackrunner prefs [--data-dir DIR]                 list every saved key and value
       stackrunner prefs [--data-dir DIR] set KEY int:N   set an integer key
       stackrunner prefs [--data-dir DIR] set KEY text:S  set a text key
       stackrunner prefs [--data-dir DIR] unset KEY       delete one key
       stackrunner prefs [--data-dir DIR] clear           delete every key

set refuses a key the game does not keep and a value outside its key's range or stored form
(exit 2); add --force to write it anyway, for testing.
)";
    if (command == "notifications")
        return R"(usage: stackrunner notifications [--data-dir DIR] [--content DIR]

Lists the local notifications scheduled in the data folder: fire time in local time, channel,
title, body and icons.
)";
    if (command == "map")
        return R"(usage: stackrunner map (--scene N | --seed S) --png FILE [--content DIR]

Draws a top-down picture of a level's whole track (tiles, cubes, walls, lava, gems, turns,
finish): scene N of the scene list, or the generated level built from seed S.
)";
    if (command == "run")
        return R"(usage: stackrunner [run] [options]

Plays the game in a window, or headless with --headless (then --frames or --seconds is needed).
See `stackrunner --help` for the options.
)";
    return nullptr;
}

namespace {
// Whole numbers are plain decimal digits: no sign, no spaces, no "0x" (strtol took ' 10' and
// "0x10"). Bounded, so nothing wraps on the way to its type.
bool parseLong(const std::string& s, long& v) {
    // Eighteen digits give at most 999999999999999999, which is below the largest 64-bit value,
    // 9223372036854775807. Leading zeros count towards the eighteen. On failure v is left alone.
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    v = std::strtol(s.c_str(), nullptr, 10);
    return true;
}
// Decimal numbers: digits with an optional fraction and exponent ("0.05", ".5", "1e-3"); no
// sign, spaces, hex, "inf" or "nan".
bool parseDouble(const std::string& s, double& v) {
    // The text is matched by hand before strtod sees it, because strtod by itself also takes
    // leading spaces, signs, hex, "inf" and "nan". In "1e-3" the first run takes "1", the exponent
    // part takes "e-" and the last run takes "3".
    size_t i = 0, digits = 0;
    auto run = [&] {
        size_t n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++n;
        return n;
    };
    digits += run();
    if (i < s.size() && s[i] == '.') {
        ++i;
        digits += run();
    }
    // Refuses "." and "e5", which have no digit before the exponent.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent needs digits of its own, so "1e" and "1e+" are refused.
        if (run() == 0) return false;
    }
    // Anything left over fails the whole value: "1.5s" stops at the "s".
    if (i != s.size()) return false;
    errno = 0;
    double x = std::strtod(s.c_str(), nullptr);
    // "1e999" is well formed but too large for a double, so strtod returns infinity and it is
    // refused here.
    if (!std::isfinite(x)) return false;
    v = x;
    return true;
}
// Options that take a value, and those that do not.
const std::vector<std::string>& valueFlags() {
    // Being in this list lets an option be written with "=" and be offered as a hint; its value is
    // read by its branch in parseOptions. The vector is static, so the begin and end that callers
    // take from separate calls belong to the same list.
    static const std::vector<std::string> flags = {"--scene", "--seed", "--png", "--scene-file", "--frames", "--seconds",
                                                   "--dt", "--input", "--record", "--replay", "--size", "--data-dir", "--report",
                                                   "--screenshot", "--content", "--ads"};
    return flags;
}
const std::vector<std::string>& plainFlags() {
    static const std::vector<std::string> flags = {"--help", "--headless", "--version", "--force", "--overlay",
                                                   "--fullscreen", "--windowed"};
    return flags;
}
const std::vector<std::string>& commands() {
    // "bot" is listed for the spelling hints only. main handles it as the first argument, and
    // parseOptions does not accept it as a command.
    static const std::vector<std::string> names = {"validate", "prefs", "notifications", "run", "map", "bot", "help"};
    return names;
}

// Counts the single-letter insertions, deletions and replacements that turn a into b, keeping one
// row of the usual table. After round i, row[j] is the distance between the first i letters of a
// and the first j of b. Two swapped letters count as two: "mpa" is 2 away from "map".
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    // From an empty word, j letters take j insertions.
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's row[j - 1], which the inner loop has already overwritten by
        // the time it is needed.
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            // The three choices are to drop a letter of a, to insert a letter of b, or to pair the
            // two letters, which is free when they match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

constexpr long kMaxFrames = 1000000000;
constexpr double kMaxSeconds = 1000000;
// A float, like the value it is compared with: 0.0001 rounds slightly down as a float, so a double
// limit would refuse "0.0001" itself.
constexpr float kMinDt = 0.0001f;

}  // namespace

std::string didYouMean(const std::string& word) {
    std::vector<std::string> all = valueFlags();
    all.insert(all.end(), plainFlags().begin(), plainFlags().end());
    all.insert(all.end(), commands().begin(), commands().end());
    std::string best;
    // The comparison below is strict, so starting at 3 lets a distance of 2 through.
    size_t bestDistance = 3;  // at most two letters off
    for (const auto& c : all) {
        size_t d = editDistance(word, c);
        // Short names need a closer match, or almost any short word would get a hint. For "map"
        // the limit is 3 / 2 + 1 = 2, so only one letter may differ, while "--ads" allows two. On
        // a tie the earlier name stays: value options, then plain ones, then commands.
        if (d < bestDistance && d < c.size() / 2 + 1) best = c, bestDistance = d;
    }
    return best.empty() ? std::string() : " (did you mean '" + best + "'?)";
}

bool parseOptions(const std::vector<std::string>& argsIn, Options& o, std::string& error) {
    // "--opt=value" is "--opt value".
    std::vector<std::string> args;
    // The split is at the first "=", so a value may hold more of them: "--ads=fill=0.5" becomes
    // "--ads" and "fill=0.5". Entries that do not start with "--" pass through whole, which keeps
    // "fill=0.5" intact when it is given as a separate argument.
    for (const auto& a : argsIn) {
        auto eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            std::string flag = a.substr(0, eq);
            // The comma operator sets the message first and then returns false; the error returns
            // below use the same form.
            if (contains(plainFlags(), flag)) return error = flag + " takes no value, got '" + a + "'", false;
            if (contains(valueFlags(), flag)) {
                // From here on both spellings look alike, so the checks in value apply to both:
                // "--png=" is refused as empty.
                args.push_back(flag);
                args.push_back(a.substr(eq + 1));
                continue;
            }
            return error = "unknown option '" + flag + "'" + didYouMean(flag) + " (see --help)", false;
        }
        args.push_back(a);
    }
    size_t i = 0;
    bool commandSeen = false;
    // Reads the entry after the current option and moves i onto it, so the loop's own step then
    // goes past the value. On failure it sets the message and leaves both i and out alone. A lone
    // "-" passes, which "--report -" relies on.
    auto value = [&](const std::string& flag, std::string& out) {
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return false;
        }
        // "--data-dir --report x" is a forgotten value, not a folder named "--report".
        if (args[i + 1].rfind("--", 0) == 0) {
            error = flag + " needs a value, got the option '" + args[i + 1] + "'";
            return false;
        }
        // An empty folder or file name would quietly mean the default (the home save folder).
        if (args[i + 1].empty()) {
            error = flag + " needs a value, got an empty one";
            return false;
        }
        out = args[++i];
        return true;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            // The walk goes on after this, so a bad option further along is still an error even
            // with --help.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--force") {
            // The command may not be known yet at this point, so whether --force is allowed is
            // checked after the walk.
            o.commandArgs.push_back(a);  // prefs set --force
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            long n;
            if (!value(a, v)) return false;
            if (!parseLong(v, n) || n < 0 || n > INT_MAX)
                return error = "--scene expects a scene index (0 or more), got '" + v + "'", false;
            // A repeated option replaces the earlier value, so "--scene 1 --scene 2" starts scene
            // 2.
            o.scene = int(n);
        } else if (a == "--seed") {
            long n;
            if (!value(a, v)) return false;
            if (!parseLong(v, n) || n > INT_MAX)
                return error = "--seed expects a whole number from 0 to " + std::to_string(INT_MAX) + ", got '" + v + "'", false;
            o.seed = int(n);
            // Set together with the seed, so a generated level does not touch the saved progress.
            o.scratchSave = true;
        } else if (a == "--overlay") {
            o.overlay = true;
        } else if (a == "--fullscreen" || a == "--windowed") {
            // The optional is empty until one of the two flags is seen. Repeating the same flag is
            // fine; only the opposite one is refused.
            if (o.fullscreen && *o.fullscreen != (a == "--fullscreen"))
                return error = "--fullscreen and --windowed cannot be used together", false;
            o.fullscreen = a == "--fullscreen";
        } else if (a == "--png") {
            if (!value(a, o.png)) return false;
        } else if (a == "--scene-file") {
            if (!value(a, o.sceneFile)) return false;
        } else if (a == "--frames") {
            long n;
            if (!value(a, v)) return false;
            if (!parseLong(v, n) || n > kMaxFrames)
                return error = "--frames expects a whole number of frames (0 to " + std::to_string(kMaxFrames) +
                               "), got '" + v + "'",
                       false;
            o.frames = n;
        } else if (a == "--seconds") {
            double s;
            if (!value(a, v)) return false;
            if (!parseDouble(v, s) || s > kMaxSeconds)
                return error = "--seconds expects a number of seconds (0 to " + std::to_string(int(kMaxSeconds)) +
                               "), got '" + v + "'",
                       false;
            o.seconds = s;
        } else if (a == "--dt") {
            double s;
            if (!value(a, v)) return false;
            // Checked as the float the game steps with: 1e-50 passed as a double and became 0.
            if (!parseDouble(v, s) || !(float(s) >= kMinDt && float(s) <= 1.0f))
                return error = "--dt expects a frame time from 0.0001 to 1 seconds, got '" + v + "'", false;
            // Stored as the double that was read, although the range was checked on its float
            // value.
            o.dt = s;
        } else if (a == "--input") {
            if (!value(a, o.inputFile)) return false;
        } else if (a == "--record") {
            if (!value(a, o.recordFile)) return false;
        } else if (a == "--replay") {
            if (!value(a, o.replayFile)) return false;
        } else if (a == "--size") {
            if (!value(a, v)) return false;
            // Splits at the first lower-case "x". "1080x1920" gives 1080 and 1920; in
            // "1080x1920x2" the second part is "1920x2", which parseLong refuses because of the
            // letter.
            auto x = v.find('x');
            long w, h;
            if (x == std::string::npos || !parseLong(v.substr(0, x), w) || !parseLong(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 16384 || h > 16384)
                return error = "--size expects WIDTHxHEIGHT in pixels (e.g. 1080x1920), got '" + v + "'", false;
            o.width = int(w);
            o.height = int(h);
            // Records that a size was given even when it equals the default, so the replay check
            // can refuse it.
            o.sizeGiven = true;
        } else if (a == "--data-dir") {
            if (!value(a, o.dataDir)) return false;
        } else if (a == "--report") {
            if (!value(a, o.reportFile)) return false;
        } else if (a == "--screenshot") {
            if (!value(a, o.screenshot)) return false;
            // Only PNG is written; a picture named .jpg would hold PNG bytes.
            std::string ext = o.screenshot.size() >= 4 ? o.screenshot.substr(o.screenshot.size() - 4) : "";
            // Only the copy is lowered, so "shot.PNG" is accepted and keeps its name. A name
            // shorter than four characters has an empty ending and is refused.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (ext != ".png")
                return error = "--screenshot writes PNG images: the file name must end in .png, got '" +
                               o.screenshot + "'",
                       false;
        } else if (a == "--content") {
            if (!value(a, o.contentDir)) return false;
        } else if (a == "--ads") {
            if (!value(a, v)) return false;
            // A throwaway object, used only to check the text. The text itself is kept in the
            // order given, so that several --ads can be applied later.
            HouseAdSettings check;
            if (!check.applyOverrides(v, error)) return false;
            o.ads.push_back(v);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            // A lone "-" and an empty argument are not options; they go on to the branches for
            // commands and arguments.
            return error = "unknown option '" + a + "'" + didYouMean(a) + " (see --help)", false;
        } else if (!commandSeen && contains(commands(), a) && a != "bot") {
            // The command may stand anywhere among the options: "--data-dir D prefs" works too.
            o.command = a;
            // Only the first command name counts as the command. In "help map" the second word
            // falls through to the next branch and becomes the argument of help.
            commandSeen = true;
        } else if (o.command == "validate" || o.command == "prefs" || o.command == "help") {
            o.commandArgs.push_back(a);
        } else {
            // The hint is given only while no command has been seen, when the word may be a
            // misspelt one: "prefz" brings up "prefs". After a command the word is more likely a
            // stray argument.
            return error = "unexpected argument '" + a + "'" + (commandSeen ? std::string() : didYouMean(a)) +
                           " (see --help)",
                   false;
        }
    }
    // Returns before the rules on combinations, which do not matter when only a text is printed.
    // "bot" is let through by name because commandHelpText has no entry for it.
    if (o.command == "help") {
        if (o.commandArgs.size() > 1) return error = "help takes one command name", false;
        if (!o.commandArgs.empty() && o.commandArgs[0] != "bot" && !commandHelpText(o.commandArgs[0]))
            return error = "help: no command '" + o.commandArgs[0] + "'" + didYouMean(o.commandArgs[0]), false;
        return true;
    }
    // Lets "map --help" work without the scene and file that map otherwise needs.
    if (o.help || o.version) return true;
    if (std::count(o.commandArgs.begin(), o.commandArgs.end(), "--force") && o.command != "prefs")
        return error = "--force is for prefs set", false;
    if (o.scene && !o.sceneFile.empty()) return error = "--scene and --scene-file cannot be used together", false;
    // Each of these options picks the level to play, so only one of them can be given.
    if (o.seed && (o.scene || !o.sceneFile.empty()))
        return error = "--seed plays the generated level; it cannot be used with --scene or --scene-file", false;
    if (!o.png.empty() && o.command != "map") return error = "--png is for the map command", false;
    if (!o.replayFile.empty()) {
        // The replay's header holds how its run was set up; a flag of its own would play another.
        const std::pair<bool, const char*> fixed[] = {
            {o.scene.has_value(), "--scene"}, {!o.sceneFile.empty(), "--scene-file"}, {o.seed.has_value(), "--seed"},
            {o.frames.has_value(), "--frames"}, {o.seconds.has_value(), "--seconds"}, {o.dt.has_value(), "--dt"},
            {!o.inputFile.empty(), "--input"}, {o.sizeGiven, "--size"}, {!o.ads.empty(), "--ads"},
            {!o.recordFile.empty(), "--record"}};
        // The message names the first given option in the order of the list. Options not listed,
        // such as --report, --screenshot and --data-dir, may accompany a replay. A new option that
        // changes how a run plays needs a row here.
        for (const auto& [given, flag] : fixed)
            if (given)
                return error = std::string("--replay plays the run as it was recorded; ") + flag +
                               " cannot be given with it",
                       false;
    }
    if (o.command == "map") {
        if (!o.scene && !o.seed) return error = "map needs --scene N or --seed S", false;
        if (o.png.empty()) return error = "map needs --png FILE", false;
        // Set for --scene too, so drawing a map of a listed scene leaves the saved progress alone.
        o.scratchSave = true;
    }
    return true;
}

}  // namespace sr::app
