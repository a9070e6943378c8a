// `stackrunner prefs` on a real data folder: listing decodes each key the way the game reads
// it, edits land on disk, and bad arguments give 2 and a message.

#include <gtest/gtest.h>

#include <sstream>

#include "apps/stackrunner/prefs_command.h"
#include "engine/prefs/date_text.h"
#include "engine/prefs/prefs_store.h"
#include "tests/prefs/temp_dir.h"

namespace sr {
namespace {

struct Run {
    int code;
    std::string out, err;
};

// Calls the command inside the test process, with string streams in place of the terminal. dir is
// the data folder used unless the arguments name another.
Run run(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    std::ostringstream out, err;
    int code = runPrefsCommand(args, dir.string(), out, err);
    return {code, out.str(), err.str()};
}

TEST(PrefsCommand, ListsAFolderWithoutSavesWithoutMakingOne) {
    test::TempDir dir;
    // The path lies inside the temporary folder but is not created here, so the last check can
    // tell whether listing made it.
    auto r = run({}, dir / "data");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("no saved progress"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CurrentLevel"), std::string::npos);
    EXPECT_NE(r.out.find("CurrentLevel     (absent: reads as 1)\n"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

TEST(PrefsCommand, ListsEveryKeyDecodedAsTheGameReadsIt) {
    test::TempDir dir;
    // The date is built in local time with no zone conversion: midnight plus 2 hours and 7 seconds
    // gives the 02:00:07 expected below, whatever zone the machine is in.
    const std::string lastPlay = formatLocalDateTime(
        std::chrono::local_days{std::chrono::year{2025} / 12 / 23} + std::chrono::hours{2} + std::chrono::seconds{7});
    {
        // The block ends this store's life before run() opens the same folder.
        PrefsStore store(dir.path());
        store.setInt("CurrentLevel", 3);
        store.setString("PCubes", "AQAAAAADAAAA");
        // Neither 0 nor 1, to pin how odd values are listed: as false, with the stored number
        // beside it.
        store.setInt("isRateDone", 2);
        store.setString("LastPlay", lastPlay);
        store.setInt("Gem", 120);
        store.setString("Other", "hi \"there\"");
    }
    auto r = run({}, dir.path());
    EXPECT_EQ(r.code, 0) << r.err;
    // Each line is looked for on its own, so the order of the keys is not fixed. The closing
    // newline matters: without it, "= 3" would also match a stored 31.
    for (const std::string& expected : std::vector<std::string>{
             "CurrentLevel   = 3\n",
             "PCubes         = [0, 3]\n",
             "isRateDone     = false  (stored 2)\n",
             "LastPlay       = \"" + lastPlay + "\"  (2025-12-23 02:00:07)\n",
             "Gem            = 120\n",
             "Other          = \"hi \\\"there\\\"\"  (not a key the game uses)\n",
             "GemUp            (absent: reads as 0)\n",
         })
        EXPECT_NE(r.out.find(expected), std::string::npos) << "missing: " << expected << "in:\n" << r.out;
}

TEST(PrefsCommand, SetUnsetAndClearChangeTheStoreOnDisk) {
    test::TempDir dir;
    EXPECT_EQ(run({"set", "Gem", "int:120"}, dir.path()).code, 0);
    // A leading "prefs" is accepted and skipped; the other calls leave it out.
    EXPECT_EQ(run({"prefs", "set", "PCubes", "text:AQAAAAA="}, dir.path()).code, 0);
    EXPECT_EQ(run({"set", "isRateDone", "int:1"}, dir.path()).code, 0);
    // A value the game would misread is refused (more cases in the program's damaged-saves table).
    auto setText = run({"set", "LastPlay", "text:not a date"}, dir.path());
    EXPECT_EQ(setText.code, 2);
    EXPECT_NE(setText.err.find("is not one"), std::string::npos) << setText.err;
    // Taken once and kept, because the same text is compared after the store is read back; a
    // second call could give a later time.
    const std::string now = formatLocalDateTime(localNow());
    EXPECT_EQ(run({"set", "LastPlay", "text:" + now}, dir.path()).code, 0);
    {
        // A store opened afresh sees what the commands left on disk. It closes with the block,
        // before unset and clear work on the folder.
        PrefsStore store(dir.path());
        EXPECT_EQ(store.getInt("Gem"), 120);
        EXPECT_EQ(store.getString("LastPlay"), now);
        EXPECT_EQ(store.getString("PCubes"), "AQAAAAA=");
        EXPECT_EQ(store.getInt("isRateDone"), 1);
    }
    auto unset = run({"unset", "Gem"}, dir.path());
    EXPECT_EQ(unset.code, 0);
    EXPECT_EQ(unset.out, "deleted Gem\n");
    // Removing a key that is already gone is reported in words of its own rather than as a
    // deletion.
    EXPECT_EQ(run({"unset", "Gem"}, dir.path()).out, "Gem was not set\n");
    auto clear = run({"clear"}, dir.path());
    EXPECT_EQ(clear.code, 0);
    // Four keys were written and Gem was unset above, which leaves three. The refused date added
    // none.
    EXPECT_EQ(clear.out, "deleted 3 keys\n");  // PCubes, isRateDone, LastPlay
    PrefsStore store(dir.path());
    EXPECT_TRUE(store.entries().empty());
}

TEST(PrefsCommand, TakesTheDataFolderFromItsArgumentsToo) {
    test::TempDir dir;
    // The folder in the arguments wins over the one passed to run(), and the option may stand
    // before the verb.
    EXPECT_EQ(run({"--data-dir", (dir / "other").string(), "set", "Gem", "int:4"}, dir / "unused").code, 0);
    PrefsStore store(dir / "other");
    EXPECT_EQ(store.getInt("Gem"), 4);
    // The default folder must not even be created when another is named.
    EXPECT_FALSE(std::filesystem::exists(dir / "unused"));
}

// One refused command line. name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores; message is a fragment expected in the error text.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class PrefsCommandBadArguments : public ::testing::TestWithParam<BadCase> {};

// Every refusal must give code 2, its own message and the usage text.
TEST_P(PrefsCommandBadArguments, GiveTwoAndSayWhatIsWrongWithoutWriting) {
    test::TempDir dir;
    auto r = run(GetParam().args, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    // Some cases name a real key with a bad value, so this shows that the value is checked before
    // a save file is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.db"));
}

// The cases go from the verb to its arguments, then to the value's form, range and type.
// 2147483648 is one more than the largest signed 32-bit integer, 2147483647, so it is the first
// positive number to be refused. The type cases use well-formed values on keys that hold another
// kind: text for CurrentLevel, an integer for PCubes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsCommandBadArguments,
    ::testing::ValuesIn(std::vector<BadCase>{
        {"UnknownVerb", {"frob"}, "unknown command \"frob\""},
        {"SetWithoutValue", {"set", "Gem"}, "set takes KEY and VALUE"},
        {"SetUntypedValue", {"set", "Gem", "5"}, "must be int:N or text:S"},
        {"SetNotANumber", {"set", "Gem", "int:five"}, "\"five\" is not a signed 32-bit integer"},
        {"SetBeyond32Bits", {"set", "Gem", "int:2147483648"}, "not a signed 32-bit integer"},
        {"SetEmptyNumber", {"set", "Gem", "int:"}, "not a signed 32-bit integer"},
        {"SetTextOnAnIntegerKey", {"set", "CurrentLevel", "text:3"}, "\"CurrentLevel\" holds an integer; use int:N"},
        {"SetIntegerOnAnArrayKey", {"set", "PCubes", "int:0"}, "holds an integer array (Base64 text); use text:S"},
        {"SetEmptyKey", {"set", "", "int:1"}, "the key is empty"},
        {"UnsetWithoutKey", {"unset"}, "unset takes KEY"},
        {"ClearWithArgument", {"clear", "Gem"}, "clear takes no arguments"},
        {"DataDirWithoutFolder", {"--data-dir"}, "--data-dir needs a folder"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr
