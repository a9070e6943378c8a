// The program cache: a second start loads every program instead of compiling it and draws the
// same picture; damaged files and files of another driver are compiled again and rewritten.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gles/program_cache.h"
#include "tests/gles/fixture_scene.h"
#include "tests/gles/gl_context.h"

namespace sr::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 270, kHeight = 480;

struct Start {
    gles::Image picture;
    gles::ProgramCacheStats stats;
};

// A renderer started on the shared context with its programs cached in `dir`, drawing the
// fixture scene.
Start startWith(const fs::path& dir) {
    gles::RendererOptions options;
    options.programCacheDir = dir.string();
    std::string error;
    // The renderer lives only for this call, so the files in the folder are what one start hands
    // to the next.
    auto renderer = gles::GlesRenderer::create(error, options);
    // The ASSERT macros need a function returning void, so this records the failure and the next
    // line returns an empty Start instead of using a null renderer.
    EXPECT_TRUE(renderer) << error;
    if (!renderer) return {};
    auto scene = makeFixtureScene(kWidth, kHeight);
    renderer->draw(scene->list);
    return {renderer->readPixels(), renderer->programCacheStats()};
}

std::vector<fs::path> files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& f : fs::directory_iterator(dir)) out.push_back(f.path());
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<uint8_t> bytesOf(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& f, const std::vector<uint8_t>& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the caller starts another renderer. Truncating drops the old tail when the new
    // content is shorter.
    std::ofstream(f, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
}

class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reference comes from the shared renderer, which is created without a cache folder in
        // its options. Going through glContext first also provides the GL context that the later
        // renderers start on.
        GlContext& gl = glContext(kWidth, kHeight);
        ASSERT_TRUE(gl.renderer) << gl.error;
        auto scene = makeFixtureScene(kWidth, kHeight);
        gl.renderer->draw(scene->list);
        reference = gl.renderer->readPixels();
        // The process id keeps test processes running at the same time out of each other's folder;
        // the removal clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("sr_program_cache_" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    gles::Image reference;
    fs::path dir;
};

TEST_F(ProgramCacheTest, ASecondStartLoadsEveryProgramAndDrawsTheSame) {
    const Start first = startWith(dir);
    EXPECT_GT(first.stats.misses, 0);
    EXPECT_EQ(first.stats.hits, 0);
    // Each program missed must also be stored, in one file of its own, or the second start could
    // not load them all.
    EXPECT_EQ(first.stats.stored, first.stats.misses);
    EXPECT_EQ(files(dir).size(), size_t(first.stats.misses));
    EXPECT_EQ(first.picture.rgba, reference.rgba);

    const Start second = startWith(dir);
    EXPECT_EQ(second.stats.hits, first.stats.misses);
    // One sum covers three counters: nothing was missing, refused or written again.
    EXPECT_EQ(second.stats.misses + second.stats.rejected + second.stats.stored, 0);
    EXPECT_EQ(second.picture.rgba, reference.rgba);
}

TEST_F(ProgramCacheTest, UnusableFilesAreCompiledAgainAndRewritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> spoil;
    };
    const std::string driver = gles::currentDriverName();
    const Case cases[] = {
        {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        {"a byte of the binary changed",
         [](const fs::path& f) {
             auto b = bytesOf(f);
             // XOR with a nonzero value always changes the byte, and the file keeps its length, so
             // the size alone cannot give the damage away.
             b[b.size() - 7] ^= 0x5a;
             write(f, b);
         }},
        {"not a cache file", [](const fs::path& f) { write(f, {'h', 'e', 'l', 'l', 'o'}); }},
        {"empty", [](const fs::path& f) { write(f, {}); }},
        {"refused by the driver",
         [&](const fs::path& f) {
             GLenum format = 0;
             std::vector<uint8_t> binary;
             ASSERT_TRUE(gles::ProgramCache::decode(bytesOf(f), driver, format, binary));
             // The noise is encoded afresh under the right driver name, so the file itself decodes
             // and the refusal has to come from the driver. The pattern wraps at 256: index 9
             // gives 279, stored as 23.
             for (size_t i = 0; i < binary.size(); ++i) binary[i] = uint8_t(i * 31);
             write(f, gles::ProgramCache::encode(driver, format, binary));
         }},
        {"another driver's",
         [&](const fs::path& f) {
             GLenum format = 0;
             std::vector<uint8_t> binary;
             ASSERT_TRUE(gles::ProgramCache::decode(bytesOf(f), driver, format, binary));
             // The binary and the file's path stay as they were; only the driver name recorded
             // inside differs, so that name must be checked on loading and not just used to choose
             // the path.
             write(f, gles::ProgramCache::encode("Another vendor | Another GPU | OpenGL ES 3.2", format, binary));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with an empty cache, so the stored count of this first start is the
        // number of programs, and every one of their files is then spoiled.
        fs::remove_all(dir);
        const int programs = startWith(dir).stats.stored;
        ASSERT_GT(programs, 0);
        for (const fs::path& f : files(dir)) c.spoil(f);

        // Every spoiled file must count as rejected, be compiled and be stored again, without
        // changing the picture.
        const Start spoiled = startWith(dir);
        EXPECT_EQ(spoiled.stats.rejected, programs);
        EXPECT_EQ(spoiled.stats.stored, programs);
        EXPECT_EQ(spoiled.stats.hits, 0);
        EXPECT_EQ(spoiled.picture.rgba, reference.rgba);

        // A third start shows that the rewritten files are usable, which the stored count alone
        // would not prove.
        const Start after = startWith(dir);
        EXPECT_EQ(after.stats.hits, programs);
        EXPECT_EQ(after.picture.rgba, reference.rgba);
    }
}

TEST_F(ProgramCacheTest, EachDriverHasFilesOfItsOwnAndAFolderThatCannotBeMadeLeavesTheCacheOff) {
    const char* vs = "void main() { gl_Position = vec4(0.0); }";
    // This local name hides the fs namespace alias for the rest of the test.
    const char* fs = "precision mediump float; out vec4 c; void main() { c = vec4(1.0); }";
    EXPECT_NE(gles::ProgramCache(dir.string(), "Vendor | GPU | 1").fileFor(vs, fs, ""),
              gles::ProgramCache(dir.string(), "Vendor | GPU | 2").fileFor(vs, fs, ""));
    // The same driver and sources with different defines make a different program, so they need a
    // separate file.
    EXPECT_NE(gles::ProgramCache(dir.string(), "Vendor | GPU | 1").fileFor(vs, fs, ""),
              gles::ProgramCache(dir.string(), "Vendor | GPU | 1").fileFor(vs, fs, "#define A 1\n"));

    // No folder can be created under /proc. With the cache off even misses stay at zero, and the
    // renderer still has to draw the reference picture.
    const Start off = startWith("/proc/no-such-folder/programs");
    EXPECT_EQ(off.stats.hits + off.stats.misses + off.stats.rejected + off.stats.stored, 0);
    EXPECT_EQ(off.picture.rgba, reference.rgba);
}

TEST(ProgramCacheFile, OnlyAWholeUndamagedFileOfTheSameDriverDecodes) {
    const std::vector<uint8_t> binary = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> good = gles::ProgramCache::encode("Mesa | llvmpipe | 3.2", 0x8741, binary);
    GLenum format = 0;
    std::vector<uint8_t> out;
    ASSERT_TRUE(gles::ProgramCache::decode(good, "Mesa | llvmpipe | 3.2", format, out));
    EXPECT_EQ(format, 0x8741u);
    EXPECT_EQ(out, binary);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* driver;
    };
    // Flips the lowest bit of one byte in a copy, leaving the good bytes intact for the other
    // cases.
    auto changed = [&](size_t at) {
        auto b = good;
        b[at] ^= 1;
        return b;
    };
    // One extra byte at the end must be refused too: the length has to match exactly, not merely
    // suffice.
    auto longer = good;
    longer.push_back(0);
    const Case bad[] = {
        {"another driver", good, "Mesa | llvmpipe | 3.1"},
        {"cut in the binary", {good.begin(), good.end() - 1}, "Mesa | llvmpipe | 3.2"},
        {"cut in the header", {good.begin(), good.begin() + 12}, "Mesa | llvmpipe | 3.2"},
        {"a byte more", longer, "Mesa | llvmpipe | 3.2"},
        {"the magic changed", changed(0), "Mesa | llvmpipe | 3.2"},
        {"the binary changed", changed(good.size() - 1), "Mesa | llvmpipe | 3.2"},
        {"nothing", {}, "Mesa | llvmpipe | 3.2"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(gles::ProgramCache::decode(c.bytes, c.driver, format, out));
    }
    // A binary of no bytes is never kept.
    EXPECT_FALSE(gles::ProgramCache::decode(gles::ProgramCache::encode("d", 1, {}), "d", format, out));
}

}  // namespace
}  // namespace sr::testing
