// The desktop program's kept settings (window size and place, fullscreen, mute) and the user's
// pictures folder for F12.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/sdl/desktop_settings.h"
#include "platform/sdl/user_folders.h"

namespace sr::platform {
namespace {

namespace fs = std::filesystem;

// Checks settings, the pictures folder and screenshot names against real files in the temp
// directory, or against text in a table. Most disk tests take a folder from freshDir, whose name
// holds the process id and a tag, so test processes running side by side do not meet. It is
// emptied before use, and the test removes it at its end. A failed ASSERT returns early and leaves
// the folder behind for inspection. The damaged-file and user-dirs tests are driven by tables
// whose row names become test names.
fs::path freshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("sr_desktop_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Binary mode keeps the bytes as written, so the result can be compared exactly. An empty file
// inserts nothing and sets the stream's failbit, yet str() still returns "", which the Empty case
// relies on.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DesktopSettings, WhatIsSavedIsReadBackAfterARestartAndNoTemporaryIsLeft) {
    fs::path d = freshDir("roundtrip");
    const std::string path = (d / kDesktopSettingsFile).string();
    std::string warning, error;
    EXPECT_EQ(loadDesktopSettings(path, warning), DesktopSettings{}) << "no file yet: the defaults";
    // A missing file is the normal state on a first start, so it must load as defaults without a
    // warning.
    EXPECT_EQ(warning, "");
    DesktopSettings s;
    s.position = glm::ivec2(-300, 40);  // a monitor left of the main one
    s.size = glm::ivec2(480, 854);
    s.fullscreen = true;
    s.muted = true;
    ASSERT_TRUE(saveDesktopSettings(path, s, error)) << error;
    EXPECT_EQ(loadDesktopSettings(path, warning), s);
    EXPECT_EQ(warning, "");
    // Saving again replaces the file whole.
    s.fullscreen = false;
    ASSERT_TRUE(saveDesktopSettings(path, s, error)) << error;
    EXPECT_EQ(loadDesktopSettings(path, warning), s);
    size_t files = 0;
    // Adds 1 for each regular file and 0 for anything else. The whole folder is counted, so a
    // leftover temporary is caught whatever it is called.
    for (auto& e : fs::directory_iterator(d)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "the temporary written beside the file is renamed over it";
    fs::remove_all(d);
}

TEST(DesktopSettings, AnUnwritableFolderIsAnErrorNamingTheFile) {
    std::string error;
    // The parent folder does not exist, so the save has to report failure instead of returning
    // true with nothing written.
    EXPECT_FALSE(saveDesktopSettings("/nonexistent-folder/desktop.json", DesktopSettings{}, error));
    EXPECT_NE(error.find("/nonexistent-folder/desktop.json"), std::string::npos) << error;
}

TEST(DesktopSettings, PartialFilesKeepTheDefaultsForWhatTheyLeaveOut) {
    DesktopSettings s;
    std::string problem;
    // An unknown key is passed over instead of being treated as damage, so the known settings
    // beside it still load.
    ASSERT_TRUE(parseDesktopSettings(R"({"muted": true, "from_a_newer_version": 3})", s, problem)) << problem;
    EXPECT_TRUE(s.muted);
    EXPECT_FALSE(s.fullscreen);
    // Size and position can be absent, which is different from holding a zero value.
    EXPECT_FALSE(s.size);
    EXPECT_FALSE(s.position);
    // The same s is parsed into again, so only the window fields are checked from here on. 64 and
    // 16384 are the two ends of the accepted range, and a size without a position is a complete
    // file.
    ASSERT_TRUE(parseDesktopSettings(R"({"window": {"width": 64, "height": 16384}})", s, problem)) << problem;
    EXPECT_EQ(s.size, glm::ivec2(64, 16384)) << "the bounds themselves are allowed";
    EXPECT_FALSE(s.position);
}

// The name serves as both the test name and the folder tag, so it must be unique and hold only
// letters, digits or underscores. The text is written as a C string and would end at a null byte.
struct DamagedCase {
    const char* name;
    const char* text;
    const char* problem;  // part of the message
};

class DamagedSettings : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedSettings, FallBackToDefaultsWithAMessageAndTheFileIsSetAsideUntouched) {
    const DamagedCase& c = GetParam();
    fs::path d = freshDir(c.name);
    const std::string path = (d / kDesktopSettingsFile).string();
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // load opens the file.
    std::ofstream(path, std::ios::binary) << c.text;
    std::string warning;
    EXPECT_EQ(loadDesktopSettings(path, warning), DesktopSettings{});
    EXPECT_NE(warning.find(path), std::string::npos) << "names the file: " << warning;
    EXPECT_NE(warning.find(c.problem), std::string::npos) << "says what was wrong: " << warning;
    EXPECT_FALSE(fs::exists(path)) << "moved out of the way, so the next save starts clean";
    std::vector<fs::path> aside;
    for (auto& e : fs::directory_iterator(d)) aside.push_back(e.path());
    // Exactly one file may remain: the load neither copies the damaged file nor writes new
    // defaults in its place. This is an ASSERT because aside[0] is read next.
    ASSERT_EQ(aside.size(), 1u);
    // rfind with a start of 0 can match only at the beginning, so this is a starts-with test. What
    // follows the prefix is left open.
    EXPECT_EQ(aside[0].filename().string().rfind("desktop.json.damaged-", 0), 0u) << aside[0];
    EXPECT_NE(warning.find(aside[0].string()), std::string::npos) << "says where it went: " << warning;
    EXPECT_EQ(readAll(aside[0]), c.text) << "kept exactly as it was";
    // A second damaged file on the same second does not overwrite the first one set aside.
    std::ofstream(path, std::ios::binary) << c.text;
    // Only the effect on the folder matters here, so the returned settings are dropped. Had the
    // second file replaced the first one set aside, the count below would be 1.
    loadDesktopSettings(path, warning);
    size_t count = 0;
    for (auto& e : fs::directory_iterator(d)) count += e.is_regular_file();
    EXPECT_EQ(count, 2u);
    fs::remove_all(d);
}

// The rows go from text that does not parse, through wrong types and values out of range, to pairs
// with one half missing. HugeWidth needs its range check before any narrowing: 99999999999 cut to
// 32 bits would be 1215752191, and the message must show the number from the file.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettings,
    ::testing::Values(
        DamagedCase{"Empty", "", "it is empty"},
        DamagedCase{"CutShort", R"({"window": {"width": 540, "hei)", "not JSON"},
        DamagedCase{"NotAnObject", "[1, 2]", "should be a JSON object, got array"},
        DamagedCase{"WindowNotAnObject", R"({"window": 5})", "window should be an object"},
        DamagedCase{"WidthAsText", R"({"window": {"width": "wide", "height": 960}})", "window.width should be a whole number"},
        DamagedCase{"WidthFractional", R"({"window": {"width": 540.5, "height": 960}})", "window.width should be a whole number"},
        DamagedCase{"ZeroHeight", R"({"window": {"width": 540, "height": 0}})", "window.height is 0, outside 64 to 16384"},
        DamagedCase{"HugeWidth", R"({"window": {"width": 99999999999, "height": 960}})", "window.width is 99999999999"},
        DamagedCase{"WidthWithoutHeight", R"({"window": {"width": 540}})", "a width but no height"},
        DamagedCase{"FarAwayPlace", R"({"window": {"x": 70000, "y": 0}})", "window.x is 70000"},
        DamagedCase{"XWithoutY", R"({"window": {"x": 10}})", "an x but no y"},
        DamagedCase{"FullscreenAsNumber", R"({"fullscreen": 1})", "fullscreen should be true or false, got 1"},
        DamagedCase{"MutedAsText", R"({"muted": "yes"})", "muted should be true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopSettings, AFileTooLargeToBeSettingsIsSetAsideUnread) {
    fs::path d = freshDir("large");
    const std::string path = (d / kDesktopSettingsFile).string();
    // Leading spaces are legal JSON, so these 102402 bytes would otherwise parse as an empty
    // object and give the defaults silently. The warning about bytes therefore has to come from a
    // size check.
    std::ofstream(path) << std::string(100 * 1024, ' ') << "{}";
    std::string warning;
    EXPECT_EQ(loadDesktopSettings(path, warning), DesktopSettings{});
    EXPECT_NE(warning.find("bytes"), std::string::npos) << warning;
    EXPECT_FALSE(fs::exists(path));
    fs::remove_all(d);
}

// Here file is the text of a user-dirs file, not a path. An empty expected value means that no
// usable entry was found.
struct DirsCase {
    const char* name;
    const char* file;
    const char* expected;
};

// Plain tests further down use the same suite name. The table's runs are listed as Files/UserDirs,
// so the two groups stay apart.
class UserDirs : public ::testing::TestWithParam<DirsCase> {};

TEST_P(UserDirs, PicturesFolderIsReadFromUserDirsLikeTheDesktopDoes) {
    // The home folder is passed in, so the result does not depend on who runs the test.
    EXPECT_EQ(xdgUserDir(GetParam().file, "XDG_PICTURES_DIR", "/home/ann"), GetParam().expected);
}

// $HOME is replaced only as a whole name: "$HOME/Bilder" gives /home/ann/Bilder, while
// "$HOMEWORK/x" gives nothing. The key must match whole too, so XDG_PICTURES_DIRS does not count.
// A trailing slash is dropped, escaped quotes are unescaped, and blanks around the key and the
// equals sign are accepted.
INSTANTIATE_TEST_SUITE_P(
    Files, UserDirs,
    ::testing::Values(DirsCase{"HomeRelative", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
                      DirsCase{"Absolute", "XDG_PICTURES_DIR=\"/data/pics/\"\n", "/data/pics"},
                      DirsCase{"AmongOthersWithComments",
                               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                               "#XDG_PICTURES_DIR=\"$HOME/Old\"\n  XDG_PICTURES_DIR = \"$HOME/My \\\"Pics\\\"\"\n",
                               "/home/ann/My \"Pics\""},
                      DirsCase{"LastOneWins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ann/B"},
                      DirsCase{"RelativeIsIgnored", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
                      DirsCase{"UnclosedQuoteIsIgnored", "XDG_PICTURES_DIR=\"$HOME/Pic\n", ""},
                      DirsCase{"OtherKeyOnly", "XDG_PICTURES_DIRS=\"$HOME/x\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
                      DirsCase{"HomeItself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
                      DirsCase{"HomePrefixOfAnotherName", "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserDirs, PicturesFolderComesFromTheConfigFileElseHomePictures) {
    fs::path d = freshDir("xdg");
    std::map<std::string, std::string> env{{"HOME", (d / "home").string()}, {"XDG_CONFIG_HOME", (d / "config").string()}};
    // Answers like getenv, with null for an unset name. The pointer refers to the string inside
    // the map, so it is valid only until that entry is changed or erased.
    auto lookup = [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    // The home folder is never created in this test, so the path is worked out without needing to
    // exist.
    EXPECT_EQ(picturesFolder(lookup), (d / "home" / "Pictures").string()) << "no user-dirs.dirs";
    fs::create_directories(d / "config");
    std::ofstream(d / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(picturesFolder(lookup), (d / "home" / "Bilder").string());
    env.erase("XDG_CONFIG_HOME");  // then ~/.config
    // The file naming Bilder is still in the config folder but is no longer looked at. Nothing
    // exists under home/.config, so the answer falls back to Pictures.
    EXPECT_EQ(picturesFolder(lookup), (d / "home" / "Pictures").string());
    fs::remove_all(d);
}

TEST(UserDirs, ScreenshotFilesAreMadeInAFreshFolderAndNeverReused) {
    fs::path d = freshDir("shots");
    // Neither level exists yet, so the first reservation has to create both.
    const fs::path folder = d / "Pictures" / "deeper";
    std::string error;
    const std::time_t when = 1766534399;  // one second, three shots
    // All three calls get the same time, so the time alone cannot tell the names apart.
    std::string a = reserveScreenshotFile(folder.string(), when, error);
    std::string b = reserveScreenshotFile(folder.string(), when, error);
    std::string c = reserveScreenshotFile(folder.string(), when, error);
    ASSERT_FALSE(a.empty()) << error;
    // The reservation leaves a real file behind, not just a name, which is how a later call can
    // see that the name is taken.
    EXPECT_TRUE(fs::is_regular_file(a));
    EXPECT_EQ(fs::path(a).parent_path(), folder);
    EXPECT_EQ(fs::path(a).filename().string().rfind("stackrunner-", 0), 0u) << a;
    EXPECT_EQ(fs::path(a).extension(), ".png");
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(fs::path(b).filename().string().find("-2.png"), std::string::npos) << b;
    // A folder that cannot be made is an error naming it.
    std::ofstream(d / "file") << "x";
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the user has.
    EXPECT_EQ(reserveScreenshotFile((d / "file" / "sub").string(), when, error), "");
    EXPECT_NE(error.find((d / "file" / "sub").string()), std::string::npos) << error;
    fs::remove_all(d);
}

}  // namespace
}  // namespace sr::platform
