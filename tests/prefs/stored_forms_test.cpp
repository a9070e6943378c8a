// The stored forms of booleans and integer arrays, through a real store: what is
// written must be exactly the fixed text, and what another writer left must read as the game expects.

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/log.h"
#include "engine/prefs/base64.h"
#include "engine/prefs/prefs_store.h"
#include "engine/prefs/prefs_values.h"
#include "temp_dir.h"

namespace sr {
namespace {

// The stored text is Base64 of one marker byte, 01, followed by four bytes for each element. {0,
// 3} gives 01 00 00 00 00 03 00 00 00, nine bytes and so twelve characters without padding.
struct ArrayCase {
    const char* name;
    std::vector<std::int32_t> values;
    const char* stored;    friend void PrintTo(const ArrayCase& c, std::ostream* os) { *os << c.name; }
};

class IntArrayForm : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(IntArrayForm, IsWrittenAsTheSpecTextAndReadBackUnchanged) {
    const auto& c = GetParam();
    test::TempDir dir;
    {
        PrefsStore store(dir.path());
        ASSERT_TRUE(setIntArray(store, "PCubes", c.values));
        // Compares the text itself, since a round trip alone would also pass if writer and reader
        // shared the same wrong form.
        EXPECT_EQ(store.getString("PCubes"), c.stored);
    }
    // The first store is closed by now, so the values have to come from the file.
    PrefsStore reopened(dir.path());
    // The default would be {7, 7, 7}, which equals none of the cases, so a reader that fell back
    // to it would fail here.
    EXPECT_EQ(getIntArray(reopened, "PCubes", 7, 3), c.values);
}

// The lengths cover each padding: nine bytes need none, five bytes need one "=", one or thirteen
// bytes need two. An empty array is still written as its marker, "AQ==", which keeps it apart from
// an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntArrayForm,
    ::testing::ValuesIn(std::vector<ArrayCase>{
        {"ZeroAndThree", {0, 3}, "AQAAAAADAAAA"},
        {"OneZero", {0}, "AQAAAAA="},
        {"Empty", {}, "AQ=="},
        // Little-endian whatever the host: -1 is FF FF FF FF, 0x01020304 is 04 03 02 01.
        {"MinusOne", {-1}, "Af////8="},
        {"BytesInOrder", {0x01020304}, "AQQDAgE="},
        {"Extremes", {INT32_MIN, INT32_MAX}, "AQAAAID///9/"},
        {"ThreeElements", {5, 6, 7}, "AQUAAAAGAAAABwAAAA=="},
    }),
    [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
    const char* name;
    // When set, the integer 12 is stored under the key and the text in stored goes unused.
    bool storeAsInteger;
    const char* stored;
    const char* logLine;    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
};

class MalformedIntArray : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedIntArray, ReadsAsAnEmptyArrayWithTheSpecLogLine) {
    const auto& c = GetParam();
    test::TempDir dir;
    PrefsStore store(dir.path());
    if (c.storeAsInteger)
        store.setInt("PCubes", 12);
    else
        store.setString("PCubes", c.stored);
    // Starts after the write, so the single line expected below can come only from the read.
    LogCapture log;
    // The default here would be {0}. An empty result shows that a malformed value is not treated
    // like an absent key.
    EXPECT_EQ(getIntArray(store, "PCubes", 0, 1), std::vector<std::int32_t>{});
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.logLine);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
}

// The two messages separate two checks. "AA==" decodes to the single byte 00, a fitting length for
// an empty array, so the marker is what gets reported. Base64WithLineBreak would be the valid text
// of {0, 3} without its break, so line breaks are not skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedIntArray,
    ::testing::ValuesIn(std::vector<MalformedCase>{
        // 01 00 00 00: three bytes after the marker.
        {"LengthNotAMultipleOfFour", false, "AQAAAA==", "Corrupt preference file for PCubes"},
        {"EmptyText", false, "", "Corrupt preference file for PCubes"},
        // 02 00 00 00 00: a well-sized array of another type.
        {"WrongTypeMarker", false, "AgAAAAA=", "PCubes is not a Int32 array"},
        {"MarkerZeroEmpty", false, "AA==", "PCubes is not a Int32 array"},
        // Text that is not Base64 is treated like a bad length.
        {"NotBase64", false, "[0, 3]", "Corrupt preference file for PCubes"},
        {"Base64WithLineBreak", false, "AQAA\nAAADAAAA", "Corrupt preference file for PCubes"},
        {"MisplacedPadding", false, "AQ==AQ==", "Corrupt preference file for PCubes"},
        // An integer under an array key: the text read gives "", which is no array.
        {"IntegerValue", true, "", "Corrupt preference file for PCubes"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The third argument is the value and the fourth the size: 9, 3 gives three nines. Without both
// the result is empty. An absent key is a normal state, so nothing may be logged.
TEST(IntArrayForm, AbsentKeyGivesDefaultSizeCopiesOfTheDefaultValue) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    LogCapture log;
    EXPECT_EQ(getIntArray(store, "PCubes", 0, 1), std::vector<std::int32_t>{0});
    EXPECT_EQ(getIntArray(store, "PCubes", 9, 3), (std::vector<std::int32_t>{9, 9, 9}));
    EXPECT_EQ(getIntArray(store, "PCubes"), std::vector<std::int32_t>{});
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(store.hasKey("PCubes"));  // reading writes nothing back
}

// In the cases with a stored value the default is the opposite of the expected result, so a reader
// that ignored the stored value would fail.
struct BoolCase {
    const char* name;
    std::optional<std::int32_t> stored;  // nothing: the key is absent
    bool defaultValue;
    bool expected;    friend void PrintTo(const BoolCase& c, std::ostream* os) { *os << c.name; }
};

class BooleanForm : public ::testing::TestWithParam<BoolCase> {};

// Unlike the C++ conversion from int to bool, 2 and -1 read as false.
TEST_P(BooleanForm, OnlyAStoredOneReadsAsTrue) {
    const auto& c = GetParam();
    test::TempDir dir;
    PrefsStore store(dir.path());
    if (c.stored) store.setInt("isRateDone", *c.stored);
    EXPECT_EQ(getBool(store, "isRateDone", c.defaultValue), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BooleanForm,
                         ::testing::ValuesIn(std::vector<BoolCase>{
                             {"StoredOne", 1, false, true},
                             {"StoredZero", 0, true, false},
                             {"StoredTwo", 2, true, false},
                             {"StoredMinusOne", -1, true, false},
                             {"AbsentDefaultTrue", std::nullopt, true, true},
                             {"AbsentDefaultFalse", std::nullopt, false, false},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BooleanForm, IsWrittenAsTheIntegersOneAndZero) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    ASSERT_TRUE(setBool(store, "isRateDone", true));
    // Looks at the raw value and not through getBool, which would hide a different form that both
    // sides agreed on.
    EXPECT_EQ(store.get("isRateDone"), PrefsStore::Value(std::int32_t(1)));
    ASSERT_TRUE(setBool(store, "isRateDone", false));
    EXPECT_EQ(store.get("isRateDone"), PrefsStore::Value(std::int32_t(0)));
}

TEST(Base64, RoundTripsEveryByteValueAtEveryPaddingLength) {
    std::vector<std::uint8_t> bytes;
    // Counts down from 255, so even the short lengths carry high bits: the first three bytes are
    // FF FE FD. The value 0 comes last and is reached only by the length 256.
    for (int i = 0; i < 256; ++i) bytes.push_back(std::uint8_t(255 - i));
    // Divided by three these lengths leave 0, 1 and 2, which are the three padding forms, near the
    // start and, for 0 and 1, at full length too.
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
        std::span<const std::uint8_t> part(bytes.data(), n);
        auto text = base64Encode(part);
        EXPECT_EQ(text.size() % 4, 0u);
        auto back = base64Decode(text);
        // For n = 0 the result must be present and hold no bytes, which differs from a failed
        // decode. Fatal, because the next line dereferences it.
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, std::vector<std::uint8_t>(part.begin(), part.end())) << n;
    }
}

}  // namespace
}  // namespace sr
