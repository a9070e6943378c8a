// Writes the program's manual page (section 6) to stdout, made from the same usage text as
// `stackrunner --help`, so the two never disagree. The build runs it; the page is installed.

#include <iostream>
#include <sstream>
#include <string>

#include "apps/stackrunner/options.h"

namespace {

// roff takes a backslash as an escape, a leading dot or quote as a request, and '-' as a hyphen.
std::string roff(const std::string& s) {
    // The escapes are added in one pass over the input, so a backslash written for one character
    // is never escaped again. "--size WxH" becomes "\-\-size WxH".
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // This runs after the loop, since the loop would escape the backslash of the guard itself.
    // "\&" prints nothing, but it keeps a line such as ".5 seconds" from being read as a request
    // and dropped from the page.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    // Empty and all-blank strings stop here, because substr throws when its start is npos.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// "  --size WxH             screen size..." is a term and its text; a line indented deeper
// continues the text above; an unindented "options:" starts a section.
void usageToRoff(const std::string& usage, const std::string& description, std::ostream& out) {
    std::istringstream in(usage);
    std::string line;
    bool notes = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // Seven is the length of "usage: ". The description is written as it stands, because it
        // already holds roff requests, and this is what puts DESCRIPTION between SYNOPSIS and the
        // first section.
        if (line.rfind("usage: ", 0) == 0) {
            out << ".SH SYNOPSIS\n.B " << roff(line.substr(7)) << "\n" << description;
            continue;
        }
        // For a line of blanks only this is npos, which counts as a deep indent below and gives an
        // empty text line.
        const size_t indent = line.find_first_not_of(' ');
        if (indent == 0 && line.back() == ':') {
            std::string name = line.substr(0, line.size() - 1);
            for (auto& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            out << ".SH " << name << "\n";
            continue;
        }
        // The usage text ends in unindented sentences. They share one NOTES heading, which the
        // flag keeps from being written twice.
        if (indent == 0) {
            if (!notes) out << ".SH NOTES\n";
            notes = true;
            out << roff(line) << "\n";
            continue;
        }
        if (indent > 2) {
            out << roff(trim(line)) << "\n";
            continue;
        }
        // The search starts at the indent, so the two leading spaces are not taken for the gap. In
        // "  --frames N             stop after N frames" the gap is at 12, which leaves "--frames
        // N" as the term. With no gap, as in the "bot" line, the whole line is the term and the
        // deeper line after it brings the text.
        const size_t gap = line.find("  ", indent);
        out << ".TP\n.B " << roff(trim(line.substr(0, gap))) << "\n";
        if (gap != std::string::npos) out << roff(trim(line.substr(gap))) << "\n";
    }
}

}  // namespace

// The literals written here are already roff and skip the escaping, so a hyphen or backslash added
// to them has to be escaped by hand.
int main() {
    std::ostream& out = std::cout;
    out << ".TH STACKRUNNER 6 \"\" \"StackRunner " << SR_VERSION << "\" \"Games\"\n"
        << ".SH NAME\nstackrunner \\- a casual 3D runner: ride a stack of cubes along a track\n";
    const std::string description =
        ".SH DESCRIPTION\n"
           "You ride a stack of cubes along a track and steer it sideways by dragging: loose cubes join "
           "the stack, walls and lava take cubes away, gems fill your wallet, and the finish staircase "
           "turns your last cube into a gem multiplier. Without a command the game opens in a window; "
           "the commands check content, read and change the saved progress, and play levels headless.\n";
    usageToRoff(sr::app::usageText(), description, out);
    out << ".SH KEYS\n"
           ".TP\n.B left mouse button, touch\nthe first press starts the run; drag left and right to steer\n"
           ".TP\n.B Left, Right, A, D\nsteer at a drag's pace (a press also starts the run)\n"
           ".TP\n.B game controller left stick\nsteer, like the keys\n"
           ".TP\n.B Esc\npause under an overlay; Esc again resumes\n"
           ".TP\n.B Q\nquit, from the pause overlay\n"
           ".TP\n.B M\nmute and unmute (a small icon shows which for a moment)\n"
           ".TP\n.B F11\nfullscreen and back\n"
           ".TP\n.B F12\nwrite a screenshot into the pictures folder "
           "(XDG_PICTURES_DIR of ~/.config/user\\-dirs.dirs, else ~/Pictures); its name shows for a moment\n"
           ".TP\n.B F3\nframe\\-time overlay\n"
        << ".SH FILES\n"
           ".TP\n.I ~/.local/share/StackRunner/StackRunner/\nthe data folder (or \\-\\-data\\-dir): "
           "\\fIprefs.db\\fR holds the saved progress, "
           "\\fIdesktop.json\\fR the window's size and place, fullscreen and mute, kept between launches\n"
           ".TP\n.I " << roff("share/stackrunner/") << "\nthe game's content, found relative to the program "
           "(../share/stackrunner from its bin folder), else under the install prefix; \\-\\-content overrides\n"
        << ".SH EXIT STATUS\n0 for a normal run, 1 when a bot run is not won, 2 for bad arguments or bad content.\n";
    return 0;
}
