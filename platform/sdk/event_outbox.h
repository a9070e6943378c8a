#pragma once
// The queue an analytics SDK keeps before it sends: one JSON line per event in a file of the data
// folder, appended and synced to disk at once, and capped in size (the oldest lines go first).

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace sr::sdk {

class EventOutbox {
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 256 * 1024;

    EventOutbox(std::filesystem::path file, std::uintmax_t maxBytes = kDefaultMaxBytes);

    // Appends {"time", "app_id", "token"} with the UTC time now. False (with a warning in the
    // log) when the file cannot be written; the event is then lost, the game is not disturbed.
    bool append(const std::string& appId, const std::string& token);
    // The line append() writes.
    static std::string eventLine(const std::string& appId, const std::string& token);
    // Appends one JSON line as it is (no newline inside).
    bool appendLine(const std::string& line);

    const std::filesystem::path& file() const { return file_; }
    // The lines now in the file, oldest first.
    std::vector<std::string> lines() const;

private:
    bool compactFor(std::size_t incoming);
    bool endsWithNewline() const;

    std::filesystem::path file_;
    std::uintmax_t maxBytes_;
    mutable std::mutex mutex_;
};

// UTC now as "2026-12-23T20:40:12.345Z".
std::string utcTimestampNow();

}  // namespace sr::sdk
