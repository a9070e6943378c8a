// Content files are read without trusting them: confined to the content folder, regular files
// only, bounded, and a JSON error says where without repeating the file's bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/content.h"
#include "engine/data/content_files.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Puts paths, files and JSON text that must be refused, with a few that must pass, through
// confinedPath, readFileBounded and parseJsonText, which return false and explain themselves in
// err. Before each test SetUp builds a content folder with one scene and, beside it, an equally
// valid file, so refusing the outer one can only be about its place. The process id in the
// folder's name keeps test programs running at once apart, and TearDown removes the whole tree.
class ContentFiles : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("sr_files_" + std::to_string(::getpid()));
        fs::remove_all(base);
        root = base / "content";
        fs::create_directories(root / "scenes");
        std::ofstream(root / "scenes/ok.json") << R"({"objects": []})";
        std::ofstream(base / "outside.json") << R"({"objects": []})";
    }
    void TearDown() override { fs::remove_all(base); }
    fs::path base, root;
};

TEST_F(ContentFiles, PathsStayInsideTheContentFolder) {
    fs::create_symlink(base / "outside.json", root / "scenes/link_out.json");
    fs::create_symlink(root / "scenes/ok.json", root / "scenes/link_in.json");
    // Asserted, because without the FIFO its row would fail with another message and hide the real
    // cause.
    ASSERT_EQ(::mkfifo((root / "scenes/fifo.json").c_str(), 0600), 0);
    struct Case {
        const char* path;
        const char* message;  // empty: accepted
    } cases[] = {
        {"scenes/ok.json", ""},
        {"scenes/link_in.json", ""},  // a symlink that stays inside is fine
        {"scenes/link_out.json", "leads out of the content folder"},
        {"../outside.json", "leads out of its folder with '..'"},
        {"scenes/../../outside.json", "leads out of its folder with '..'"},
        {"/etc/passwd", "is absolute"},
        {"scenes", "is not a regular file"},
        {"scenes/fifo.json", "is not a regular file"},
        {"scenes/none.json", "does not exist"},
        {"", "the path is empty"},
    };
    for (const Case& c : cases) {
        fs::path out;
        std::string err;
        bool ok = confinedPath(root, c.path, out, err);
        // An empty message starts with the terminating zero, so *c.message == 0 is true just for
        // the rows that must be accepted.
        EXPECT_EQ(ok, *c.message == 0) << c.path << ": " << err;
        if (*c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << c.path << ": " << err;
        }
    }
}

TEST_F(ContentFiles, OnlyBoundedRegularFilesAreRead) {
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    std::string text, err;
    // A FIFO with no writer used to hang the loader; a device used to fill memory.
    EXPECT_FALSE(readFileBounded(base / "fifo", 1024, text, err));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    EXPECT_FALSE(readFileBounded("/dev/zero", 1024, text, err));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    // The unnamed stream closes at the end of this statement, so all 3145728 bytes are written
    // before the reads below: over the 2097152 limit, under the 4194304 one.
    std::ofstream(base / "big") << std::string(3u << 20, ' ');
    EXPECT_FALSE(readFileBounded(base / "big", 2u << 20, text, err));
    EXPECT_NE(err.find("larger than 2 MiB"), std::string::npos) << err;
    EXPECT_TRUE(readFileBounded(base / "big", 4u << 20, text, err)) << err;
    EXPECT_EQ(text.size(), 3u << 20);
}

TEST_F(ContentFiles, JsonErrorsSayWhereButNeverEchoTheFile) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"objects\": [\n  {\"name\": \"SecretName\" oops}]}", "line 2, column 25: syntax error while parsing object"},
        {"{\"name\": \"SecretName\", \"objects\": [1e999]}", "line 1, column 36: a number too large for a double"},
        {"{\"name\": \"SecretName\"} trailing", "line 1, column 26: syntax error while parsing value - invalid literal"},
        {"{\"name\": \"Secret\tName\"}", "syntax error while parsing value - invalid string"},
    };
    for (const Case& c : cases) {
        nlohmann::json j;
        std::string err;
        EXPECT_FALSE(parseJsonText(c.text, j, err)) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.find("Secret"), std::string::npos) << err;
        EXPECT_EQ(err.find("last read"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace sr
