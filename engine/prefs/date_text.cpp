/*
 * Writes and reads local wall times in a locale's own date and time style, through strftime and
 * strptime. A culture holds an opened locale and the pattern derived from it once; formatting and
 * parsing share that pattern and switch the calling thread's locale only around the library call.
 * The current local time comes from the system unless a replacement clock has been set.
 */
#include "engine/prefs/date_text.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/core/log.h"

namespace sr {
using namespace std::chrono;

// Owns the locale handle. Cultures share it through a shared_ptr, so the handle is freed when the
// last of them goes.
struct DateTextCulture::Impl {
    locale_t locale = nullptr;
    std::string name;
    std::string pattern;  // strftime/strptime pattern: the locale's %x, a space, its %X
    ~Impl() {
        if (locale) freelocale(locale);
    }
};

namespace {

// The locale's short date and long time patterns (what %x and %X stand for), joined by a space,
// without zone fields: the text is a local wall time, and glibc's strptime reads %Z as "skip a
// word", which in some locales (ar_EG: "%Z %I:%M:%S %p") would swallow the time itself.
std::string patternOf(locale_t loc) {
    std::string date = nl_langinfo_l(D_FMT, loc);
    std::string time = nl_langinfo_l(T_FMT, loc);
    if (date.empty()) date = "%m/%d/%y";
    if (time.empty()) time = "%H:%M:%S";
    std::string joined = date + " " + time, out;
    for (size_t i = 0; i < joined.size(); ++i) {
        if (joined[i] == '%' && i + 1 < joined.size()) {
            // The "%" and the character after it are taken as a pair, so in "%%Z" the "Z" is plain
            // text and is kept.
            char c = joined[i + 1];
            ++i;
            if (c == 'Z' || c == 'z') continue;
            out += '%';
            out += c;
        } else if (joined[i] == ' ' && (out.empty() || out.back() == ' ')) {
            continue;  // no doubled or leading spaces where a zone was
        } else {
            out += joined[i];
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Applies a locale to this thread for one call.
class UseLocale {
public:
    // uselocale returns the locale it replaces, which the destructor puts back on every way out of
    // the scope. Other threads are not affected.
    explicit UseLocale(locale_t locale) : previous_(uselocale(locale)) {}
    ~UseLocale() { uselocale(previous_); }
    UseLocale(const UseLocale&) = delete;
    UseLocale& operator=(const UseLocale&) = delete;

private:
    locale_t previous_;
};

std::string environmentLocaleName() {
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(var);
        // The first variable that is set and not empty wins; an empty one counts as unset.
        if (v && *v) return v;
    }
    return "C";
}

std::shared_ptr<const DateTextCulture::Impl> openLocale(const std::string& name) {
    // Only the time category comes from the name. An unknown name gives null, which callers see as
    // an empty pointer.
    locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!loc) return nullptr;
    auto impl = std::make_shared<DateTextCulture::Impl>();
    impl->locale = loc;
    impl->name = name;
    impl->pattern = patternOf(loc);
    return impl;
}

std::tm toTm(LocalSeconds time) {
    // floor rounds towards the past, so times before 1970 work too: -1 s falls on 1969-12-31 and
    // leaves 23:59:59, not a negative time of day.
    auto day = floor<days>(time);
    year_month_day ymd{day};
    hh_mm_ss hms{time - day};
    std::tm tm{};
    tm.tm_year = int(ymd.year()) - 1900;
    tm.tm_mon = int(unsigned(ymd.month())) - 1;
    tm.tm_mday = int(unsigned(ymd.day()));
    tm.tm_hour = int(hms.hours().count());
    tm.tm_min = int(hms.minutes().count());
    tm.tm_sec = int(hms.seconds().count());
    tm.tm_wday = int(weekday{day}.c_encoding());
    tm.tm_yday = int((day - local_days{ymd.year() / January / 1}).count());
    // Negative means unknown: a wall time does not say whether daylight saving applies.
    tm.tm_isdst = -1;
    return tm;
}

}  // namespace

namespace {
std::function<LocalSeconds()>& localClockOverride() {
    static std::function<LocalSeconds()> clock;
    return clock;
}
}  // namespace

// An empty function brings back the system clock, since localNow tests it before calling.
void setLocalClock(std::function<LocalSeconds()> clock) { localClockOverride() = std::move(clock); }

LocalSeconds localNow() {
    if (const auto& clock = localClockOverride()) return clock();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    local_days date{year{tm.tm_year + 1900} / month{unsigned(tm.tm_mon + 1)} / day{unsigned(tm.tm_mday)}};
    // tm_sec can be 60 in a leap second; it is held at 59 so that the result stays within its
    // minute.
    return date + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{std::min(tm.tm_sec, 59)};
}

DateTextCulture DateTextCulture::current() {
    // Worked out on the first call and kept, so later changes to the environment have no effect.
    static const std::shared_ptr<const Impl> shared = [] {
        std::string name = environmentLocaleName();
        if (auto impl = openLocale(name)) return impl;
        Log::warn("date text: locale \"" + name + "\" is not installed; using \"C\"");
        return openLocale("C");
    }();
    return DateTextCulture(shared);
}

// Unlike current(), this does not fall back to "C": the caller learns that the locale could not be
// opened.
std::optional<DateTextCulture> DateTextCulture::named(const std::string& localeName) {
    if (auto impl = openLocale(localeName)) return DateTextCulture(impl);
    return std::nullopt;
}

const std::string& DateTextCulture::name() const { return impl_->name; }

std::string DateTextCulture::format(LocalSeconds time) const {
    std::tm tm = toTm(time);
    UseLocale use(impl_->locale);
    char buf[256];
    // strftime returns 0 when the text does not fit the buffer, and the result is then empty.
    size_t n = std::strftime(buf, sizeof buf, impl_->pattern.c_str(), &tm);
    return std::string(buf, n);
}

std::optional<LocalSeconds> DateTextCulture::parse(std::string_view text) const {
    std::string s(text);
    // strptime stops at a NUL, so anything after one would go unchecked.
    if (s.find('\0') != std::string::npos) return std::nullopt;
    std::tm tm{};
    // Out-of-range marks show which fields the text did not give.
    tm.tm_year = INT_MIN;
    // The day needs no mark: it starts at 0, already out of range.
    tm.tm_mon = tm.tm_hour = tm.tm_min = tm.tm_sec = -1;
    const char* end;
    {
        UseLocale use(impl_->locale);
        end = strptime(s.c_str(), impl_->pattern.c_str(), &tm);
    }
    if (!end) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    // Trailing blanks are allowed, but any other leftover text fails the parse.
    if (*end != '\0') return std::nullopt;
    // strptime accepts a leap second's 60; it is refused here, so parsed seconds stay within 0 to
    // 59.
    if (tm.tm_year == INT_MIN || tm.tm_mon < 0 || tm.tm_mday < 1 || tm.tm_hour < 0 || tm.tm_hour > 23 ||
        tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 || tm.tm_sec > 59)
        return std::nullopt;
    year_month_day ymd{year{tm.tm_year + 1900}, month{unsigned(tm.tm_mon + 1)}, day{unsigned(tm.tm_mday)}};
    if (!ymd.ok()) return std::nullopt;  // strptime takes 31 for any month
    return local_days{ymd} + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

std::string formatLocalDateTime(LocalSeconds time) { return DateTextCulture::current().format(time); }

std::optional<LocalSeconds> parseLocalDateTime(std::string_view text) {
    return DateTextCulture::current().parse(text);
}

}  // namespace sr
