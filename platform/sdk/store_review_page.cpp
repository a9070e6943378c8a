/*
 * Decides whether a review page address may be opened and hands it to the opener. openReviewPage
 * runs reviewAddressAllowed on the stored address at every call, logs a refusal with the address
 * made printable, and calls the opener only when one was given.
 */
#include "platform/sdk/store_review_page.h"

#include <cctype>
#include <cstdio>

#include "engine/core/log.h"

namespace sr::sdk {

namespace {

bool startsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The address as it can be shown in one log line: control bytes and non-ASCII as \xNN.
std::string printable(const std::string& s) {
    std::string out;
    // The cut to 200 bytes comes before the escaping, so the result can reach 800 characters plus
    // the dots.
    for (unsigned char c : s.substr(0, 200)) {
        if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    if (s.size() > 200) out += "...";
    return out;
}

}  // namespace

bool reviewAddressAllowed(const std::string& address, std::string& why) {
    if (address.empty()) return why = "no address", false;
    if (address.size() > 2048) return why = "longer than 2048 characters", false;
    for (unsigned char c : address)
        if (c <= 0x20 || c >= 0x7f)
            return why = "it holds a space, a control character or a non-ASCII byte (percent-encode them)", false;
    size_t rest;
    if (startsWithNoCase(address, "https://")) rest = 8;
    else if (startsWithNoCase(address, "http://")) rest = 7;
    else return why = "only http:// and https:// addresses are opened", false;
    const size_t end = address.find_first_of("/?#", rest);
    const std::string authority = address.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    if (authority.empty() || authority[0] == ':') return why = "it names no host", false;
    // "https://store.example@elsewhere/" reads as the store and goes elsewhere.
    if (authority.find('@') != std::string::npos) return why = "it carries a user name before the host", false;
    // The colon is let through for a port, and the square brackets with it for an IPv6 host.
    for (unsigned char c : authority)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
            return why = "its host holds '" + std::string(1, char(c)) + "'", false;
    return true;
}

StoreReviewPage::StoreReviewPage(std::string address, Opener opener)
    : address_(std::move(address)), opener_(std::move(opener)) {}

void StoreReviewPage::openReviewPage() {
    std::string why;
    if (!reviewAddressAllowed(address_, why)) {
        ++refused_;
        Log::error("store review: refused to open '" + printable(address_) + "': " + why +
                   " (storeReview.url in sdk.json)");
        return;
    }
    // Counts each address that passed the check, before it is known whether there is an opener or
    // whether it succeeds.
    ++opened_;
    if (!opener_) {
        Log::info("store review: headless, so the review page " + address_ + " is not opened");
        return;
    }
    Log::info("store review: opening " + address_ + " in the browser");
    std::string error;
    if (!opener_(address_, error)) Log::warn("store review: could not open " + address_ + ": " + error);
}

}  // namespace sr::sdk
