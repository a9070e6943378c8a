/*
 * Schedules the authored notifications afresh each time the app pauses or quits. start registers
 * the channel that later sends refer to and clears what is pending; it also sets the flag without
 * which pause and quit schedule nothing. Each round cancels the previous one, derives a shared
 * base time from a single clock reading and sends every entry at its own delay from that base.
 * Text can be reversed character by character on its way out, through a UTF-8 decoder and encoder.
 */
#include "game/services/local_notification_manager.h"

#include <algorithm>
#include <climits>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"

namespace sr {

Handle<LocalNotificationManager> LocalNotificationManager::instance;

// Stops at the first fault, with the key named in err. Absent keys keep the values v came with,
// and fields read before the fault stay written.
bool FieldCodec<LocalNotificationData>::read(JsonIn j, LocalNotificationData& v, LoadContext& ctx,
                                             std::string& err) {
    if (!j.is_object()) return err = "expected a notification {\"title\", \"content\", \"delayInHour\"}, got " + jsonKind(j), false;
    for (auto& [k, x] : j.items())
        if (k != "title" && k != "content" && k != "delayInHour")
            return err = "unknown key '" + k + "' of a notification (expected: title, content, delayInHour)", false;
    std::string e;
    if (j.contains("title") && !FieldCodec<std::string>::read(j["title"], v.title, ctx, e)) return err = "title: " + e, false;
    if (j.contains("content") && !FieldCodec<std::string>::read(j["content"], v.content, ctx, e))
        return err = "content: " + e, false;
    if (j.contains("delayInHour") && !FieldCodec<int>::read(j["delayInHour"], v.delayInHour, ctx, e))
        return err = "delayInHour: " + e, false;
    return true;
}

void LocalNotificationManager::reflect(TypeRegistry& r) {
    using M = LocalNotificationManager;
    TypeBuilder<M>(r, "LocalNotificationManager")
        .field("channelName", &M::channelName)
        .field("isNative", &M::isNative)
        .field("localNotifications", &M::localNotifications)
        .field("startClock", &M::startClock)
        .field("minuteRange", &M::minuteRange)
        .field("startDiff_tillClock", &M::startDiff_tillClock);
}

void LocalNotificationManager::awake() {
    // The first manager stays published; every copy survives scene loads.
    if (!instance) instance = this;
    world().dontDestroyOnLoad(&gameObject());
}

void LocalNotificationManager::start() {
    // Set before the service test, so a missing service does not close this gate; the scheduling
    // code tests for the service itself.
    granted_ = true;
    LocalNotificationService* service = ServiceSdks::current().notifications;
    if (!service) return;
    NotificationChannel channel;
    channel.id = channelId();
    channel.name = channelName + " Channel";
    channel.description = "Local notifications";
    channel.importance = NotificationImportance::Default;
    channel.lockScreenVisibility = LockScreenVisibility::Private;
    service->registerChannel(channel);
    service->cancelAllScheduled();
}

void LocalNotificationManager::onAppPause(bool paused) {
    if (paused && granted_) SetNotification_ScheduleRetuntion();
}

void LocalNotificationManager::onAppQuit() {
    if (granted_) SetNotification_ScheduleRetuntion();
}

LocalMillis LocalNotificationManager::baseTime(LocalMillis now, int minute) const {
    using namespace std::chrono;
    auto day = floor<days>(now);
    hh_mm_ss<milliseconds> hms{now - day};
    int h = int(hms.hours().count());
    int m = int(hms.minutes().count());
    long long d = (long long)startClock - h;
    // With startClock 20 and startDiff_tillClock 2, at 15:40 d is 5 and the base falls today. At
    // 19:40 d is 1, too close, so 25 hours are added and it falls tomorrow. An hour already past
    // gives a negative d and, for a threshold of 0 or more, also moves to the next day.
    long long hoursToAdd = d > startDiff_tillClock ? d : d + 24;
    // Subtracting the current minute lands on the wanted one: 15:40:10 plus 5 hours plus (5 - 40)
    // minutes is 20:05:10. Seconds carry over from now.
    return now + hours{hoursToAdd} + minutes{(long long)minute - m};
}

void LocalNotificationManager::SetNotification_ScheduleRetuntion() {
    const ServiceSdks& sdks = ServiceSdks::current();
    // Cancelling first keeps a pause followed by a quit from leaving two sets pending.
    if (sdks.notifications) sdks.notifications->cancelAllScheduled();
    // One reading of the clock gives the hour, the minute and the seconds: separate readings can
    // straddle a minute or hour and put the base time an hour off.
    LocalMillis now = sdks.localClock();
    // The + 1 lets minuteRange itself be drawn: 30 gives 0 to 30. The cap keeps that + 1 from
    // overflowing at INT_MAX. One draw serves all entries, so their spacing stays as authored.
    int r = world().random().range(0, std::min(minuteRange, INT_MAX - 1) + 1);
    LocalMillis base = baseTime(now, r);
    for (const LocalNotificationData& n : localNotifications)
        ScheduleLocalNotification_Date(n.title, n.content, base + std::chrono::hours{n.delayInHour});
}

void LocalNotificationManager::ScheduleLocalNotification_Date(std::string titleString, std::string bodyString,
                                                              LocalMillis targetDate) {
    if (isNative) {
        // Works on the by-value parameters; reversing the stored entries instead would turn them
        // back at the next pause.
        titleString = reverseCharacters(titleString);
        bodyString = reverseCharacters(bodyString);
    }
    LocalNotificationService* service = ServiceSdks::current().notifications;
    if (!service) return;
    LocalNotification n;
    n.title = std::move(titleString);
    n.text = std::move(bodyString);
    n.smallIcon = kSmallIcon;
    n.largeIcon = kLargeIcon;
    n.fireTime = targetDate;
    service->sendNotification(n, channelId());
}

namespace {

// Decodes one code point at s[i], advancing i; ill-formed sequences give U+FFFD and one byte.
char32_t decodeOne(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return (unsigned char)s[k]; };
    unsigned char c = byte(i);
    // The lead byte's top bits give the length; 0 marks a stray continuation byte or a lead that
    // UTF-8 does not have.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) return ++i, U'\uFFFD';
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = byte(i + size_t(k));
        // Skips one byte, not len, so the next character survives: C3 41 gives U+FFFD and then
        // 'A'.
        if ((cc >> 6) != 0x2) return ++i, U'\uFFFD';
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point allowed for each length, indexed by len. It refuses overlong forms: C0
    // 80 decodes to 0, below the 0x80 that two bytes require. Surrogates and values above U+10FFFF
    // are refused too.
    static const char32_t minFor[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minFor[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ++i, U'\uFFFD';
    i += size_t(len);
    return cp;
}

// Writes the shortest form, with six payload bits in each continuation byte: U+00E9 becomes C3 A9.
// Four bytes are enough, as decodeOne returns nothing above U+10FFFF.
void encodeOne(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Text of one 16-bit unit per character reverses as the unit reversal would; a character of two
// units (a surrogate pair) keeps its pair in order, since a swapped pair is no character at all.
std::string reverseCharacters(const std::string& utf8) {
    std::vector<char32_t> cps;
    for (size_t i = 0; i < utf8.size();) cps.push_back(decodeOne(utf8, i));
    std::reverse(cps.begin(), cps.end());
    std::string out;
    // A starting size, not a limit: an ill-formed byte comes back as the three bytes of U+FFFD, so
    // the result can be longer than the input.
    out.reserve(utf8.size());
    for (char32_t cp : cps) encodeOne(cp, out);
    return out;
}

}  // namespace sr
