/*
 * Keeps notification channels and scheduled notifications in memory and mirrors them to one JSON
 * file. The constructor fills the members through load(); after that each change takes the mutex,
 * alters the members and rewrites the whole file with save(). A channel has to be registered
 * before anything can be sent on it. channelJson and channelFrom carry a channel to and from JSON,
 * and formatLocalTime and parseLocalTime do the same for fire times. listNotifications prints what
 * load() returns and leaves the file as it was.
 */
#include "platform/sdk/notification_store.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "platform/sdk/durable_file.h"

namespace sr::sdk {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* visibilityName(LockScreenVisibility v) {
    switch (v) {
        case LockScreenVisibility::Public: return "public";
        case LockScreenVisibility::Private: return "private";
        case LockScreenVisibility::Secret: return "secret";
    }
    return "private";
}

// Any text other than "public" and "secret" reads as Private, so an unknown word here does not
// fail the load.
LockScreenVisibility visibilityFrom(const std::string& s) {
    if (s == "public") return LockScreenVisibility::Public;
    if (s == "secret") return LockScreenVisibility::Secret;
    return LockScreenVisibility::Private;
}

json channelJson(const NotificationChannel& c) {
    return {{"id", c.id},
            {"name", c.name},
            {"description", c.description},
            {"importance", int(c.importance)},
            {"showBadge", c.canShowBadge},
            {"lights", c.enableLights},
            {"vibration", c.enableVibration},
            {"bypassDnd", c.canBypassDnd},
            {"vibrationPattern", c.vibrationPattern},
            {"lockScreenVisibility", visibilityName(c.lockScreenVisibility)}};
}

// Only "id" is required: at() throws without it, while value() fills in a default for a missing
// key. A key that is there with the wrong type still throws, and load() then rejects the whole
// file.
NotificationChannel channelFrom(const json& j) {
    NotificationChannel c;
    c.id = j.at("id").get<std::string>();
    c.name = j.value("name", "");
    c.description = j.value("description", "");
    c.importance = NotificationImportance(j.value("importance", 3));
    c.canShowBadge = j.value("showBadge", false);
    c.enableLights = j.value("lights", false);
    c.enableVibration = j.value("vibration", false);
    c.canBypassDnd = j.value("bypassDnd", false);
    c.vibrationPattern = j.value("vibrationPattern", std::vector<long long>{});
    c.lockScreenVisibility = visibilityFrom(j.value("lockScreenVisibility", "private"));
    return c;
}

}  // namespace

std::string formatLocalTime(LocalMillis t) {
    using namespace std::chrono;
    // floor rounds towards the past, so t - day is never negative, even before 1970: one second
    // before the epoch gives 1969-12-31 and 23:59:59.
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss<milliseconds> hms{t - day};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    std::string s = buf;
    if (hms.subseconds().count() != 0) {
        std::snprintf(buf, sizeof buf, ".%03d", int(hms.subseconds().count()));
        s += buf;
    }
    return s;
}

bool parseLocalTime(const std::string& text, LocalMillis& out) {
    using namespace std::chrono;
    int y, mo, d, h, mi, s, ms = 0, used = 0;
    // %n stores how many characters were read and does not add to the count of 6; for "2026-12-24
    // 18:00:40.005" it is 19, which leaves ".005" as the rest.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return false;
    std::string rest = text.substr(size_t(used));
    if (!rest.empty()) {
        int more = 0;
        // The fraction must be four characters that the format reads to the end: ".005" gives 5,
        // while ".5" and ".0050" are refused by their length.
        if (rest.size() != 4 || std::sscanf(rest.c_str(), ".%3d%n", &ms, &more) != 1 || more != 4) return false;
    }
    year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // ok() knows the length of each month, so 2026-02-30 is refused. out is written only after
    // this check, so a refused text leaves it unchanged.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0 || ms < 0) return false;
    out = LocalMillis(local_days{ymd}.time_since_epoch()) + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
    return true;
}

bool StoredNotifications::load(const fs::path& file, Contents& out, std::string& error) {
    std::string text;
    out = Contents{};
    if (!readWhole(file, text, error)) return false;
    if (text.empty()) return true;
    try {
        json j = json::parse(text);
        for (auto& c : j.at("channels")) out.channels.push_back(channelFrom(c));
        for (auto& s : j.at("scheduled")) {
            Scheduled e;
            e.id = s.at("id").get<int>();
            e.channelId = s.at("channel").get<std::string>();
            e.notification.title = s.at("title").get<std::string>();
            e.notification.text = s.at("text").get<std::string>();
            e.notification.smallIcon = s.value("smallIcon", "");
            e.notification.largeIcon = s.value("largeIcon", "");
            std::string when = s.at("fireTime").get<std::string>();
            if (!parseLocalTime(when, e.notification.fireTime))
                throw std::runtime_error("fireTime '" + when + "' is not a local time");
            out.scheduled.push_back(std::move(e));
        }
        // Ids handed out start at 1, as sendNotification returns 0 for a refusal, and the next one
        // must lie above every stored id: with nextId missing and ids 4 and 7 stored, it becomes
        // 8.
        out.nextId = std::max(1, j.value("nextId", 1));
        for (auto& s : out.scheduled) out.nextId = std::max(out.nextId, s.id + 1);
    } catch (const std::exception& e) {
        // Drops what was read before the throw, so the caller gets all the entries or none.
        out = Contents{};
        error = file.string() + " is damaged (" + e.what() + ")";
        return false;
    }
    return true;
}

StoredNotifications::StoredNotifications(const fs::path& dataDir, fs::path iconDir)
    : file_(dataDir / kFileName), iconDir_(std::move(iconDir)) {
    Contents c;
    std::string error;
    if (!load(file_, c, error)) {
        fs::path kept = file_;
        // += extends the file name itself, giving notifications.json.damaged. Moving the file away
        // keeps the next save() from replacing it, and with the error_code form a failed rename
        // does not throw.
        kept += ".damaged";
        std::error_code ec;
        fs::rename(file_, kept, ec);
        Log::warn("notifications: " + error + "; kept as " + kept.string() + ", starting with none");
        return;
    }
    channels_ = std::move(c.channels);
    scheduled_ = std::move(c.scheduled);
    nextId_ = c.nextId;
}

void StoredNotifications::registerChannel(const NotificationChannel& channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](auto& c) { return c.id == channel.id; });
    // A known id is replaced where it stands, so registering the same channel at each launch adds
    // no second entry.
    if (it != channels_.end())
        *it = channel;
    else
        channels_.push_back(channel);
    save();
}

void StoredNotifications::cancelAllScheduled() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Channels and nextId_ stay, so the ids of cancelled notifications are not given out again:
    // after 1 to 3 are cancelled, the next is 4.
    scheduled_.clear();
    save();
}

int StoredNotifications::sendNotification(const LocalNotification& notification, const std::string& channelId) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::none_of(channels_.begin(), channels_.end(), [&](auto& c) { return c.id == channelId; })) {
        Log::debug("notifications: no channel '" + channelId + "'; \"" + notification.title + "\" not scheduled");
        return 0;
    }
    Scheduled s;
    s.id = nextId_++;
    s.channelId = channelId;
    s.notification = notification;
    scheduled_.push_back(std::move(s));
    save();
    // s was moved from, so the id is read back from the list, which the lock still guards. It is
    // returned even when save() could only log a failure.
    return scheduled_.back().id;
}

// Callers must hold mutex_: save() reads the members without locking, and locking here would take
// the same std::mutex twice. A failed write is only logged; the members stay as they are, and the
// next save() writes them all again.
void StoredNotifications::save() {
    json j;
    // Set up front so that both keys exist even with no entries; load() reads them with at() and
    // would reject a file without them.
    j["channels"] = json::array();
    for (auto& c : channels_) j["channels"].push_back(channelJson(c));
    j["scheduled"] = json::array();
    for (auto& s : scheduled_)
        j["scheduled"].push_back({{"id", s.id},
                                  {"channel", s.channelId},
                                  {"title", s.notification.title},
                                  {"text", s.notification.text},
                                  {"smallIcon", s.notification.smallIcon},
                                  {"largeIcon", s.notification.largeIcon},
                                  {"fireTime", formatLocalTime(s.notification.fireTime)}});
    j["nextId"] = nextId_;
    std::string error;
    // Texts come from authored data: bad UTF-8 is stored replaced rather than failing the save.
    if (!replaceDurably(file_, j.dump(1, ' ', false, json::error_handler_t::replace) + "\n", error))
        Log::warn("notifications: " + error);
}

std::vector<NotificationChannel> StoredNotifications::channels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return channels_;
}

std::vector<StoredNotifications::Scheduled> StoredNotifications::scheduled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scheduled_;
}

bool iconFileExists(const fs::path& iconDir, const std::string& name) {
    std::error_code ec;
    // Icon names are resource names, never paths.
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != ".." &&
           fs::is_regular_file(iconDir / (name + ".png"), ec);
}

bool StoredNotifications::iconExists(const std::string& name) const { return iconFileExists(iconDir_, name); }

int listNotifications(const fs::path& dataDir, const fs::path& iconDir, LocalMillis now, std::ostream& out,
                      std::ostream& err) {
    if (!fs::exists(dataDir / StoredNotifications::kFileName)) {
        out << "no notifications scheduled in " << dataDir.string() << " (no " << StoredNotifications::kFileName
            << ")\n";
        return 0;
    }
    StoredNotifications::Contents contents;
    std::string error;
    // Uses load() rather than a StoredNotifications object, whose constructor would rename a
    // damaged file.
    if (!StoredNotifications::load(dataDir / StoredNotifications::kFileName, contents, error)) {
        err << "notifications: " << error << "\n";
        return 1;
    }
    auto list = contents.scheduled;
    std::stable_sort(list.begin(), list.end(),
                     [](auto& a, auto& b) { return a.notification.fireTime < b.notification.fireTime; });
    auto icon = [&](const std::string& name) {
        return iconFileExists(iconDir, name) ? name : name + " (missing)";
    };
    out << list.size() << (list.size() == 1 ? " notification" : " notifications") << " scheduled\n";
    for (auto& s : list) {
        const LocalNotification& n = s.notification;
        // Milliseconds are cut for display only, so 18:00:40.500 shows as 18:00:40. The comparison
        // uses the full time, and a fire time equal to now counts as passed.
        out << "\n" << formatLocalTime(std::chrono::floor<std::chrono::seconds>(n.fireTime)) << (n.fireTime <= now ? " (passed)" : "") << "  on " << s.channelId
            << "\n  title: " << n.title << "\n  body:  " << n.text << "\n  icons: small " << icon(n.smallIcon)
            << ", large " << icon(n.largeIcon) << "\n";
    }
    return 0;
}

}  // namespace sr::sdk
