/*
 * Holds the process-wide SDK set behind ServiceSdks::current() and fills in the system clock
 * wherever none was given, so localClock can be called without a check.
 */
#include "game/services/service_sdks.h"

#include <ctime>

namespace sr {

namespace {
ServiceSdks& none() {
    static ServiceSdks s = [] {
        ServiceSdks n;
        n.localClock = systemLocalNow;
        return n;
    }();
    return s;
}
const ServiceSdks* installed = nullptr;
ServiceSdks withClock;
}  // namespace

const ServiceSdks& ServiceSdks::current() { return installed ? *installed : none(); }

void ServiceSdks::install(const ServiceSdks* sdks) {
    if (!sdks) {
        installed = nullptr;
        return;
    }
    // Works on a copy: later edits to the caller's struct have no effect here, but the SDK objects
    // it points to must outlive their use.
    withClock = *sdks;
    if (!withClock.localClock) withClock.localClock = systemLocalNow;
    installed = &withClock;
}

LocalMillis systemLocalNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()) % 1000;
    if (ms.count() < 0) ms += milliseconds(1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    local_days date{year{tm.tm_year + 1900} / month{unsigned(tm.tm_mon + 1)} / day{unsigned(tm.tm_mday)}};
    // tm_sec may be 60 on a leap second; capping it at 59 keeps the time within its minute.
    return LocalMillis(date.time_since_epoch()) + hours{tm.tm_hour} + minutes{tm.tm_min} +
           seconds{std::min(tm.tm_sec, 59)} + ms;
}

}  // namespace sr
