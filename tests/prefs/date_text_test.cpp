// The "LastPlay" date text form: local date and time in a culture's short date and long time
// patterns, read back with the same culture to the second; any other text gives nothing.

#include <gtest/gtest.h>

#include "engine/prefs/date_text.h"

namespace sr {
namespace {
using namespace std::chrono;

// Checks the culture date text by formatting known local times, comparing some with fixed strings
// and parsing the text back. The at() helper builds each expected time without any time zone, so a
// result depends only on the culture opened by name. Opening a culture gives nothing when the
// machine lacks it, and the tests then skip or move on, while the C culture is required. The last
// test goes through the free functions, which use the current culture.
LocalSeconds at(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return local_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

// Cultures beyond "C" are used when the machine has them installed (locale -a).
const char* const kCultures[] = {"C", "C.UTF-8", "en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8",
                                 "ja_JP.UTF-8", "ar_EG.UTF-8"};

class DateTextRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(DateTextRoundTrip, ReadsBackWhatItWroteToTheSecond) {
    auto culture = DateTextCulture::named(GetParam());
    if (!culture) GTEST_SKIP() << GetParam() << " is not installed here";
    // Midnight, noon and half past midnight are where a 12-hour clock with AM and PM is easiest to
    // misread. The C culture writes two-digit years, so its 68 has to come back as 2068. The
    // current time is cut to whole seconds because the text holds no fraction.
    const LocalSeconds times[] = {
        at(2025, 12, 23, 2, 9, 7),  at(2024, 2, 29, 23, 59, 59), at(2000, 1, 1, 0, 0, 0),
        at(2031, 7, 4, 12, 0, 0),   at(2031, 7, 4, 0, 30, 0),    at(2026, 3, 29, 2, 30, 15),  // EU gap hour
        at(2068, 12, 31, 13, 1, 2), floor<seconds>(localNow()),
    };
    for (LocalSeconds t : times) {
        std::string text = culture->format(t);
        EXPECT_FALSE(text.empty());
        auto back = culture->parse(text);
        // Stops here on a failed parse, since the next line dereferences the result.
        ASSERT_TRUE(back) << GetParam() << ": \"" << text << "\" did not parse";
        EXPECT_EQ(*back, t) << GetParam() << ": \"" << text << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Cultures, DateTextRoundTrip, ::testing::ValuesIn(kCultures), [](const auto& info) {
    std::string name = info.param;
    // GoogleTest allows only letters, digits and underscores in a case name, so en_US.UTF-8
    // becomes en_US_UTF_8.
    for (auto& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(DateText, InTheCCultureIsMonthDayYearThenTwentyFourHourTime) {
    auto c = DateTextCulture::named("C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->format(at(2025, 12, 23, 2, 9, 7)), "12/23/25 02:09:07");
    EXPECT_EQ(c->format(at(2025, 1, 5, 18, 0, 59)), "01/05/25 18:00:59");
}

TEST(DateText, InOtherCulturesIsTheirOwnShortDateAndLongTime) {
    struct Case {
        const char* culture;
        const char* text;
    };
    for (Case c : {Case{"de_DE.UTF-8", "23.12.2025 14:09:07"}, Case{"en_US.UTF-8", "12/23/2025 02:09:07 PM"},
                   Case{"ja_JP.UTF-8", "2025年12月23日 14時09分07秒"}}) {
        auto culture = DateTextCulture::named(c.culture);
        if (!culture) continue;  // not installed here
        EXPECT_EQ(culture->format(at(2025, 12, 23, 14, 9, 7)), c.text) << c.culture;
        // An empty result compares unequal to a time, so a failed parse fails this check without
        // being dereferenced.
        EXPECT_EQ(culture->parse(c.text), at(2025, 12, 23, 14, 9, 7)) << c.culture;
    }
}

TEST(DateText, GivesNothingForTextThatIsNotOneDateAndTimeOfTheCulture) {
    auto c = DateTextCulture::named("C");
    ASSERT_TRUE(c);
    for (const char* text : {
             "",
             "yesterday",
             "12/23/25",                    // no time
             "02:09:07",                    // no date
             "13/01/25 10:00:00",           // month 13
             "02/30/25 10:00:00",           // February 30
             "12/23/25 24:00:00",           // hour 24
             "12/23/25 10:61:00",           // minute 61
             "12/23/25 10:00:00 and more",  // trailing text
             "23.12.2025 10:00:00",         // another culture's form
         })
        EXPECT_FALSE(c->parse(text)) << "\"" << text << "\"";
    // The view is 19 characters long: 17 of a valid date and time, then a NUL and an x. A parser
    // that stopped at the NUL would accept it.
    EXPECT_FALSE(c->parse(std::string_view("12/23/25 10:00:00\0x", 19)));
    EXPECT_EQ(c->parse(" 12/23/25 10:00:00 "), at(2025, 12, 23, 10, 0, 0));  // spaces around are allowed
}

TEST(DateText, ACultureThatIsNotInstalledIsNotOpened) {
    EXPECT_FALSE(DateTextCulture::named("xx_NOWHERE.UTF-8"));
}

TEST(DateText, TheCurrentCultureReadsWhatItWrote) {
    auto now = floor<seconds>(localNow());
    EXPECT_EQ(parseLocalDateTime(formatLocalDateTime(now)), now) << DateTextCulture::current().name();
}

}  // namespace
}  // namespace sr
