#pragma once
// The local notification service as it behaves here: channels and scheduled notifications are
// kept in "notifications.json" in the data folder, so what one launch cancels or schedules the
// next launch (and `stackrunner notifications`) sees. Icons are resources of the app: image files
// "<name>.png" in the icon folder.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "game/services/service_sdks.h"

namespace sr::sdk {

class StoredNotifications : public LocalNotificationService {
public:
    static constexpr const char* kFileName = "notifications.json";

    struct Scheduled {
        int id = 0;
        std::string channelId;
        LocalNotification notification;
    };

    struct Contents {
        std::vector<NotificationChannel> channels;
        std::vector<Scheduled> scheduled;
        int nextId = 1;
    };
    // Reads a store file without changing it; a missing file is an empty store.
    static bool load(const std::filesystem::path& file, Contents& out, std::string& error);

    // Reads what an earlier launch left. A damaged file is kept aside (named in the log) and the
    // service starts empty.
    StoredNotifications(const std::filesystem::path& dataDir, std::filesystem::path iconDir);

    void registerChannel(const NotificationChannel& channel) override;
    void cancelAllScheduled() override;
    // A notification on a channel that was never registered is not kept (0), as on the phone.
    int sendNotification(const LocalNotification& notification, const std::string& channelId) override;

    std::vector<NotificationChannel> channels() const;
    std::vector<Scheduled> scheduled() const;
    bool iconExists(const std::string& name) const;
    const std::filesystem::path& file() const { return file_; }

private:
    void save();

    std::filesystem::path file_;
    std::filesystem::path iconDir_;
    mutable std::mutex mutex_;
    std::vector<NotificationChannel> channels_;
    std::vector<Scheduled> scheduled_;
    int nextId_ = 1;
};

// An icon resource "<iconDir>/<name>.png".
bool iconFileExists(const std::filesystem::path& iconDir, const std::string& name);

// "2026-12-24 18:00:40" (milliseconds shown only when not zero).
std::string formatLocalTime(LocalMillis t);
// Reads what formatLocalTime writes, with or without milliseconds.
bool parseLocalTime(const std::string& text, LocalMillis& out);

// The `stackrunner notifications` listing: one block per scheduled notification in fire order.
// `now` marks the ones whose time has passed. Returns 0, or 1 when the file cannot be read.
int listNotifications(const std::filesystem::path& dataDir, const std::filesystem::path& iconDir, LocalMillis now,
                      std::ostream& out, std::ostream& err);

}  // namespace sr::sdk
