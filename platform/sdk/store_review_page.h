#pragma once
// The store-review bridge here: this app's review page is a web address from the content's SDK
// settings, handed to the user's browser. The address is outside data, so only an http or https
// address with a plain host is ever opened. Headless there is no browser: the page is only logged.

#include <functional>
#include <string>

#include "game/services/service_sdks.h"

namespace sr::sdk {

// Whether `address` may be handed to the browser; when not, `why` says what is wrong with it.
bool reviewAddressAllowed(const std::string& address, std::string& why);

class StoreReviewPage : public StoreReviewService {
public:
    // Opens an address in the browser; false with a message when it could not.
    using Opener = std::function<bool(const std::string& address, std::string& error)>;

    // Without an opener (headless) the page is logged, not opened.
    StoreReviewPage(std::string address, Opener opener);

    void openReviewPage() override;

    const std::string& address() const { return address_; }
    // Times the page went to the browser (or was logged, headless), and times it was refused.
    int opened() const { return opened_; }
    int refused() const { return refused_; }

private:
    std::string address_;
    Opener opener_;
    int opened_ = 0;
    int refused_ = 0;
};

}  // namespace sr::sdk
