#pragma once
// The date text form of "LastPlay": the local date and time (not UTC) in the
// culture's short date pattern, a space, and its long time pattern with seconds; read back with
// the same culture. Whole seconds only.
//
// On POSIX the culture is a C locale's LC_TIME category and the patterns are its D_FMT and T_FMT
// (what strftime's %x and %X stand for), joined by a space, with any zone field (%Z, %z) left
// out; writing is strftime and reading strptime with that one pattern. The current culture is the one the user's
// environment names (LC_ALL, LC_TIME, LANG, as setlocale(LC_ALL, "") would pick), opened with
// newlocale and applied per call with uselocale: the program's global locale is never changed
// (it stays "C" for number formatting elsewhere), and it does not matter whether main called
// setlocale. A name that is not installed falls back to "C" (%m/%d/%y %H:%M:%S, which reads
// two-digit years as 1969-2068).
//
// Local times are std::chrono::local_seconds: wall-clock time, so the time away is the
// wall-clock difference, as with a local date-time type.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sr {

using LocalSeconds = std::chrono::local_seconds;

// The local wall-clock time now, to the second.
LocalSeconds localNow();
// Replaces the clock localNow() reads (a replay plays at the time it was recorded); an empty
// function puts the system's clock back.
void setLocalClock(std::function<LocalSeconds()> clock);

class DateTextCulture {
public:
    // The culture of the user's environment (opened once, then shared).
    static DateTextCulture current();
    // A named locale ("de_DE.UTF-8"); nothing when it is not installed.
    static std::optional<DateTextCulture> named(const std::string& localeName);

    std::string format(LocalSeconds time) const;
    // Nothing when text is not exactly one date and time of this culture's form.
    std::optional<LocalSeconds> parse(std::string_view text) const;
    const std::string& name() const;

    struct Impl;

private:
    explicit DateTextCulture(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

// In the current culture.
std::string formatLocalDateTime(LocalSeconds time);
std::optional<LocalSeconds> parseLocalDateTime(std::string_view text);

}  // namespace sr
