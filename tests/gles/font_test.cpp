// Label layout inside its rectangle and UTF-8 decoding; CPU only.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/gles/font_atlas.h"

namespace sr::gles {
namespace {

// Checks where glyphs land in a label, that the trimmed atlas still holds them, that a cached
// atlas equals a packed one, and how UTF-8 bytes decode. The layout tests share the atlas returned
// here, loaded on first use and then kept, so a failed load is reported only in the test that
// asked first. The cache tests load atlases of their own through a fixture that clears its folder
// before and after each test. Both faces are read from fixed system paths, so the DejaVu fonts
// must be installed there.
const FontAtlas& atlas() {
    static FontAtlas a;
    static bool once = [] {
        std::string error;
        const bool ok = a.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }();
    (void)once;
    return a;
}

struct Bounds {
    // Starts inside out, so the first quad replaces both corners. With no quads it stays that way,
    // with min far above max.
    glm::vec2 min{1e9f}, max{-1e9f};
};

Bounds boundsOf(const TextLayout& l) {
    Bounds b;
    for (const GlyphQuad& q : l.quads) b.min = glm::min(b.min, q.min), b.max = glm::max(b.max, q.max);
    return b;
}

struct AlignCase {
    const char* name;
    render::TextAlign align;
    float expectedLeft, expectedRight;  // < 0: not checked
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }
};

class TextAlignTest : public ::testing::TestWithParam<AlignCase> {};

// Lays out one word in a rectangle 200 wide and 60 high, then measures the quads themselves. The
// edges at 20 and 220 reappear as the expected values in the cases below, so they must change
// together.
TEST_P(TextAlignTest, LabelSitsWhereItsAlignmentSaysAndIsCentredVertically) {
    const glm::vec2 min(20, 100), max(220, 160);
    const TextLayout l = atlas().layout("HELLO", 24.0f, true, min, max, GetParam().align);
    ASSERT_EQ(l.lines, 1);
    const Bounds b = boundsOf(l);
    // The 3 units of tolerance leave room for the blank margin a font keeps beside a letter.
    if (GetParam().expectedLeft >= 0) {
        EXPECT_NEAR(b.min.x, GetParam().expectedLeft, 3.0f);
    }
    if (GetParam().expectedRight >= 0) {
        EXPECT_NEAR(b.max.x, GetParam().expectedRight, 3.0f);
    }
    // The Center case passes -1 for both edges, so this is its only horizontal check: the middle
    // of 20 and 220 is 120.
    if (GetParam().align == render::TextAlign::Center) {
        EXPECT_NEAR(0.5f * (b.min.x + b.max.x), 120.0f, 2.0f);
    }
    // Capitals have no descenders, so their box centre is the visual centre.
    EXPECT_NEAR(0.5f * (b.min.y + b.max.y), 130.0f, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignTest,
                         ::testing::Values(AlignCase{"Left", render::TextAlign::Left, 20, -1},
                                           AlignCase{"Center", render::TextAlign::Center, -1, -1},
                                           AlignCase{"Right", render::TextAlign::Right, -1, 220}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayout, LongLabelWrapsAtSpacesToStayInsideItsWidth) {
    const TextLayout l = atlas().layout("tap and hold to keep the stack rolling", 20.0f, false, {0, 0},
                                        {120, 200}, render::TextAlign::Left);
    EXPECT_GT(l.lines, 2);
    // The width the layout reports and the quads it really placed are checked separately, the
    // quads with one unit of slack.
    EXPECT_LE(l.width, 120.0f);
    EXPECT_LE(boundsOf(l).max.x, 121.0f);
}

TEST(TextLayout, LargerSizeGivesProportionallyWiderText) {
    const float small = atlas().measure("Score 100", 16.0f, false);
    const float large = atlas().measure("Score 100", 64.0f, false);
    // 64 / 16 = 4. The tolerance leaves room for rounding at the two sizes.
    EXPECT_NEAR(large / small, 4.0f, 0.2f);
}

// The atlas keeps only the rows its glyphs use: every glyph, of either face at every packed size
// (the largest ones and the last packed symbols lie lowest), still finds its inked texels where
// its coordinates point, and the height stays a power of two.
TEST(TextLayout, TrimmedAtlasStillHoldsEveryGlyphWhereItsCoordinatesPoint) {
    const FontAtlas& a = atlas();
    ASSERT_GT(a.height(), 0);
    // Taking one away from a power of two flips its single set bit and all those below, as in 1024
    // & 1023 = 0. Zero would pass too, which is why the height is first required to be positive.
    EXPECT_EQ(a.height() & (a.height() - 1), 0) << a.height();
    EXPECT_LT(a.height(), 2048);
    // One byte per texel, row after row. The loop below indexes the buffer on that basis, so the
    // size must match first.
    ASSERT_EQ(a.coverage().size(), size_t(a.width()) * size_t(a.height()));
    int glyphs = 0;
    for (bool bold : {false, true})
        for (float size : {12.0f, 30.0f, 70.0f, 140.0f}) {
            // Eight characters, from plain letters to the replacement character. The rectangle is
            // wide enough to keep them on one line even at size 140.
            const TextLayout l = a.layout("Wg@\u00c5\u00ff\u2605\u2715\ufffd", size, bold, {0, 0}, {4000, 400},
                                          render::TextAlign::Left);
            for (const GlyphQuad& q : l.quads) {
                ++glyphs;
                ASSERT_GE(q.uvMin.y, 0.0f);
                ASSERT_LE(q.uvMax.y, 1.0f);
                // Texture coordinates run from 0 to 1, so multiplying by the atlas size gives
                // texels. The vertical pair is sorted below because it may run either way.
                const int x0 = int(q.uvMin.x * float(a.width())), x1 = int(q.uvMax.x * float(a.width()));
                const int y0 = int(std::min(q.uvMin.y, q.uvMax.y) * float(a.height()));
                const int y1 = int(std::max(q.uvMin.y, q.uvMax.y) * float(a.height()));
                int inked = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) inked += a.coverage()[size_t(y) * size_t(a.width()) + size_t(x)] > 0;
                // A glyph whose box points at blank rows has no texel above zero and fails here.
                EXPECT_GT(inked, 0) << "size " << size << (bold ? " bold" : "") << " glyph " << glyphs;
            }
        }
    // Two faces, four sizes and eight characters make 64. The loop alone would not notice a glyph
    // left out of the layout.
    EXPECT_EQ(glyphs, 2 * 4 * 8);
}

TEST(TextLayout, MissingFontFileIsNamedInTheError) {
    FontAtlas a;
    std::string error;
    EXPECT_FALSE(a.load("/no/such/font.ttf", "", error));
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos) << error;
}

// The packed atlas kept in a cache folder: a second load reads it and gets the same atlas (so
// the same pixels), damaged files are packed again and rewritten, other fonts get their own file.
class FontCacheTest : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's folders. The
    // folder is only removed here, not created, so the first load has to make it.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("sr_font_cache_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Loads through the cache folder and returns what the cache did, which is what most callers
    // compare. An empty `bold` asks for an atlas with the regular face alone.
    FontAtlas::CacheUse load(FontAtlas& a, const std::string& bold = kBold) {
        std::string error;
        EXPECT_TRUE(a.load(kRegular, bold, error, dir.string())) << error;
        return a.cacheUse();
    }
    // Equal texels alone would not prove that the glyph boxes survived the file, so the same label
    // is also laid out with both atlases. Positions and coordinates are compared without
    // tolerance, because a cached atlas must give identical results.
    static void expectSame(const FontAtlas& a, const FontAtlas& b) {
        ASSERT_EQ(a.width(), b.width());
        ASSERT_EQ(a.height(), b.height());
        EXPECT_TRUE(a.coverage() == b.coverage());
        for (bool bold : {false, true})
            for (float size : {14.0f, 40.0f, 90.0f}) {
                const auto la = a.layout("Tap \u2192 Level 3!", size, bold, {0, 0}, {900, 200}, render::TextAlign::Center);
                const auto lb = b.layout("Tap \u2192 Level 3!", size, bold, {0, 0}, {900, 200}, render::TextAlign::Center);
                ASSERT_EQ(la.quads.size(), lb.quads.size());
                for (size_t i = 0; i < la.quads.size(); ++i) {
                    EXPECT_EQ(la.quads[i].min, lb.quads[i].min);
                    EXPECT_EQ(la.quads[i].max, lb.quads[i].max);
                    EXPECT_EQ(la.quads[i].uvMin, lb.quads[i].uvMin);
                    EXPECT_EQ(la.quads[i].uvMax, lb.quads[i].uvMax);
                }
            }
    }
    // Throws if the folder does not exist, so call it only after a load has stored something.
    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path());
        return out;
    }
    static constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::filesystem::path dir;
};

TEST_F(FontCacheTest, ASecondLoadReadsTheFileAndGivesTheSameAtlas) {
    FontAtlas packed, read, uncached;
    EXPECT_EQ(load(packed), FontAtlas::CacheUse::Stored);
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(load(read), FontAtlas::CacheUse::Hit);
    expectSame(packed, read);
    std::string error;
    // No folder is passed, so the cache stays off. Comparing this atlas with the one read back
    // shows that the cache makes no difference to the result.
    ASSERT_TRUE(uncached.load(kRegular, kBold, error)) << error;
    EXPECT_EQ(uncached.cacheUse(), FontAtlas::CacheUse::Off);
    expectSame(uncached, read);
}

// Each case goes through two loads. The first must reject the damaged file yet still give the
// right atlas, and the second must find a good file again, which proves that the first rewrote it.
TEST_F(FontCacheTest, DamagedFilesArePackedAgainAndRewritten) {
    FontAtlas fresh;
    ASSERT_EQ(load(fresh), FontAtlas::CacheUse::Stored);
    const std::filesystem::path file = files().at(0);
    std::vector<char> good(std::filesystem::file_size(file));
    std::ifstream(file, std::ios::binary).read(good.data(), std::streamsize(good.size()));
    const struct {
        const char* name;
        // Changes the file's bytes in place. Some cases alter the length; others alter one byte
        // and keep the length, so a check of the size alone would miss them. The XOR cases change
        // their byte whatever it held.
        std::function<void(std::vector<char>&)> damage;
    } cases[] = {
        {"empty", [](std::vector<char>& b) { b.clear(); }},
        {"cut in half", [](std::vector<char>& b) { b.resize(b.size() / 2); }},
        {"one texel changed", [](std::vector<char>& b) { b[b.size() - 100] ^= 0x10; }},
        {"a glyph box changed", [](std::vector<char>& b) { b[24] ^= 0x01; }},
        {"another format", [](std::vector<char>& b) { b[6] = '9'; }},
        {"a byte more", [](std::vector<char>& b) { b.push_back(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so that damage does not pile up from one to the next.
        std::vector<char> bytes = good;
        c.damage(bytes);
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the next load opens the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        FontAtlas again, next;
        EXPECT_EQ(load(again), FontAtlas::CacheUse::Rejected);
        expectSame(fresh, again);
        EXPECT_EQ(load(next), FontAtlas::CacheUse::Hit);
        expectSame(fresh, next);
    }
}

TEST_F(FontCacheTest, OtherFontsHaveAFileOfTheirOwnAndAFolderThatCannotBeMadeMeansNoCache) {
    FontAtlas both, regularOnly;
    EXPECT_EQ(load(both), FontAtlas::CacheUse::Stored);
    EXPECT_EQ(load(regularOnly, ""), FontAtlas::CacheUse::Stored);  // no bold face: another atlas
    EXPECT_EQ(files().size(), 2u);
    EXPECT_NE(both.coverage(), regularOnly.coverage());

    std::filesystem::remove_all(dir);
    // A plain file now has the folder's name, so the folder can't be created. Loading must still
    // succeed by packing the fonts, and only the storing fails.
    std::ofstream(dir.string()) << "a file where the folder would be";
    FontAtlas blocked;
    EXPECT_EQ(load(blocked), FontAtlas::CacheUse::Unwritten);
    expectSame(both, blocked);
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    // For well-formed input these are the decoded values: the bytes c3 a9 give 3 * 64 + 0x29 =
    // 0xE9. A byte that can't be decoded appears as 0xFFFD.
    std::vector<uint32_t> codepoints;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, DecodesOrReplacesBadBytes) {
    EXPECT_EQ(decodeUtf8(GetParam().bytes), GetParam().codepoints);
}

// The literal in StrayByte is split because the b would otherwise be read as another digit of the
// hex escape. TruncatedAtTheEnd expects one replacement for each leftover byte, not one for the
// whole broken sequence.
INSTANTIATE_TEST_SUITE_P(
    Strings, Utf8Test,
    ::testing::Values(Utf8Case{"Ascii", "Go!", {'G', 'o', '!'}},
                      Utf8Case{"TwoAndThreeByte", "\xc3\xa9\xe2\x82\xac", {0xE9, 0x20AC}},
                      Utf8Case{"FourByte", "\xf0\x9f\x8e\xb2", {0x1F3B2}},
                      Utf8Case{"StrayByte", "a\xff" "b", {'a', 0xFFFD, 'b'}},
                      Utf8Case{"TruncatedAtTheEnd", "a\xe2\x82", {'a', 0xFFFD, 0xFFFD}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::gles
