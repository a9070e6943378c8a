// The store-review bridge: only plain http and https addresses reach the browser; headless the
// page is only logged; the address comes from the content's SDK settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "platform/sdk/service_standins.h"
#include "platform/sdk/store_review_page.h"

namespace sr::test {
namespace {

namespace fs = std::filesystem;

// One address and the verdict expected on it. A null refusal also picks the branch of the test
// that expects the browser to be called, so a refused case must carry a fragment.
struct AddressCase {
    const char* name;
    std::string address;
    const char* refusal;  // a fragment of why it is refused; null: it is opened
    friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

// Where an address breaks more than one rule, the fragment fixes which reason is given:
// option_looking has no http prefix yet expects the space to be named, and newline_inside also
// holds spaces yet expects the control character. The too_long address is 20 characters of prefix
// plus 2100 letters, 2120 in all, over the 2048 in its message.
const AddressCase kAddresses[] = {
    {"store_page", "https://play.google.com/store/apps/details?id=com.stackrunner.game&showAllReviews=true", nullptr},
    {"plain_http_with_port", "http://localhost:8080/review", nullptr},
    {"scheme_in_capitals", "HTTPS://Example.com", nullptr},
    {"host_only", "https://example.com", nullptr},
    {"local_file", "file:///etc/passwd", "only http:// and https://"},
    {"script", "javascript:alert(1)", "only http:// and https://"},
    {"other_scheme", "ftp://example.com/x", "only http:// and https://"},
    {"store_scheme", "market://details?id=com.stackrunner.game", "only http:// and https://"},
    {"option_looking", "--help https://example.com", "a space"},
    {"empty", "", "no address"},
    {"no_host", "https:///path", "names no host"},
    {"port_without_host", "https://:443/", "names no host"},
    {"user_before_host", "https://play.google.com@evil.example/", "user name"},
    {"space_inside", "https://example.com/a b", "a space"},
    {"newline_inside", "https://example.com/\nrm -rf ~", "control character"},
    {"non_ascii_host", "https://exa\xc3\xa4mple.com/", "non-ASCII"},
    {"odd_host_character", "https://exa_mple.com/", "its host holds '_'"},
    {"too_long", "https://example.com/" + std::string(2100, 'a'), "longer than 2048"},
};

class ReviewAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ReviewAddress, OnlyPlainWebAddressesAreHandedToTheBrowser) {
    const AddressCase& c = GetParam();
    std::vector<std::string> handed;
    // This opener stands in for the browser: it keeps what it is handed and reports success. It
    // holds the vector by reference, so the vector is declared before the page.
    sdk::StoreReviewPage page(c.address, [&](const std::string& url, std::string&) {
        handed.push_back(url);
        return true;
    });
    LogCapture log;
    page.openReviewPage();
    std::string why;
    // The check is also called directly, because it supplies the reason that the fragment is
    // looked up in.
    EXPECT_EQ(sdk::reviewAddressAllowed(c.address, why), c.refusal == nullptr) << why;
    if (c.refusal) {
        EXPECT_TRUE(handed.empty()) << "a refused address never reaches the browser";
        EXPECT_EQ(page.refused(), 1);
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        // Calling back() on an empty list is undefined, so a missing log line has to end the test
        // here.
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines().back().level, LogLevel::Error);
        EXPECT_NE(log.lines().back().text.find("store review: refused to open"), std::string::npos);
        // This matters for newline_inside, whose raw address would split the entry in two.
        EXPECT_EQ(log.lines().back().text.find('\n'), std::string::npos) << "one line, control bytes escaped";
    } else {
        EXPECT_EQ(handed, std::vector<std::string>{c.address});
        EXPECT_EQ(page.opened(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, ReviewAddress, ::testing::ValuesIn(kAddresses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreReview, HeadlessItOnlyLogsTheAddressAndABrowserThatFailsIsReportedNotFatal) {
    const std::string url = "https://example.com/review";
    {
        // The empty opener makes the page headless. The request still counts as opened.
        sdk::StoreReviewPage headless(url, {});
        LogCapture log;
        headless.openReviewPage();
        EXPECT_TRUE(log.contains("store review: headless, so the review page " + url + " is not opened"));
        EXPECT_EQ(headless.opened(), 1);
    }
    sdk::StoreReviewPage failing(url, [](const std::string&, std::string& error) {
        error = "no browser";
        return false;
    });
    LogCapture log;
    failing.openReviewPage();
    EXPECT_TRUE(log.contains("could not open " + url + ": no browser"));
}

TEST(StoreReview, TheAddressComesFromTheSdkSettingsAndABadOneIsNamedAndDropped) {
    fs::path dir = fs::temp_directory_path() / ("sr_store_review_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // it is read back.
    std::ofstream(dir / "sdk.json") << R"({"storeReview": {"url": "file:///etc/passwd"}})";
    EXPECT_TRUE(sdk::readStandInSettings(dir, error).reviewUrl.empty());
    EXPECT_NE(error.find("sdk.json: storeReview.url: only http:// and https://"), std::string::npos) << error;
    // Cleared so that the next message cannot be mistaken for one left from the first read.
    error.clear();
    std::ofstream(dir / "sdk.json") << R"({"storeReview": {"url": 12}})";
    sdk::readStandInSettings(dir, error);
    EXPECT_NE(error.find("storeReview.url: expected the review page's address"), std::string::npos) << error;
    fs::remove_all(dir);

    error.clear();
    auto shipped = sdk::readStandInSettings(SR_CONTENT_DIR, error);
    EXPECT_TRUE(error.empty()) << error;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(shipped.reviewUrl.rfind("https://", 0), 0u) << shipped.reviewUrl;
}

}  // namespace
}  // namespace sr::test
