/*
 * Keeps a size-capped file of JSON event lines, oldest first. An append measures the file, makes
 * room by rewriting it without its oldest lines if needed, mends an unfinished last line and then
 * writes durably. One mutex covers that whole sequence and also lines(), so a reader does not meet
 * a half-done change. compactFor and endsWithNewline run with the mutex already held and must not
 * lock it again.
 */
#include "platform/sdk/event_outbox.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "platform/sdk/durable_file.h"

namespace sr::sdk {

namespace fs = std::filesystem;

std::string utcTimestampNow() {
    using namespace std::chrono;
    // Seconds and milliseconds come from one clock reading, so they cannot disagree across a
    // second's boundary.
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    long ms = long(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

EventOutbox::EventOutbox(fs::path file, std::uintmax_t maxBytes) : file_(std::move(file)), maxBytes_(maxBytes) {}

std::string EventOutbox::eventLine(const std::string& appId, const std::string& token) {
    // The JSON object sorts its keys, so they come out as app_id, time, token. Line breaks inside
    // a token are escaped, which keeps the event on one line.
    nlohmann::json line = {{"time", utcTimestampNow()}, {"app_id", appId}, {"token", token}};
    // Tokens come from authored data: bad UTF-8 is written replaced rather than lost.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool EventOutbox::append(const std::string& appId, const std::string& token) {
    return appendLine(eventLine(appId, token));
}

bool EventOutbox::appendLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string error;
    std::string bytes = line + "\n";
    std::error_code ec;
    std::uintmax_t size = fs::exists(file_, ec) ? fs::file_size(file_, ec) : 0;
    // On failure file_size returns the largest possible value, which would force a needless
    // compaction.
    if (ec) size = 0;
    // Checked first: an event that can never fit must not empty the outbox on its way out.
    if (bytes.size() > maxBytes_) {
        Log::warn("event outbox: an event of " + std::to_string(bytes.size()) + " bytes is larger than the outbox (" +
                  std::to_string(maxBytes_) + " bytes) and was dropped");
        return false;
    }
    if (size + bytes.size() > maxBytes_ && !compactFor(bytes.size())) return false;
    // A line cut short by a crash is closed first, so it cannot swallow this event.
    if (size > 0 && !endsWithNewline()) bytes.insert(bytes.begin(), '\n');
    if (!appendDurably(file_, bytes, error)) {
        Log::warn("event outbox: " + error + "; the event was dropped");
        return false;
    }
    return true;
}

bool EventOutbox::endsWithNewline() const {
    std::ifstream in(file_, std::ios::binary | std::ios::ate);
    // An empty file counts as ended. This matters after compaction has dropped everything, since
    // the caller's size is still the old one.
    if (!in || in.tellg() <= 0) return true;
    in.seekg(-1, std::ios::end);
    return in.get() == '\n';
}

// Drops the oldest lines until `incoming` more bytes fit.
bool EventOutbox::compactFor(std::size_t incoming) {
    std::string text, error;
    if (!readWhole(file_, text, error)) {
        Log::warn("event outbox: " + error);
        return false;
    }
    size_t start = 0;
    // With a cap of 100, two 40-byte lines and 30 bytes incoming, 110 is too much; dropping the
    // first line leaves 40 + 30, which fits.
    while (start < text.size() && text.size() - start + incoming > maxBytes_) {
        size_t nl = text.find('\n', start);
        start = nl == std::string::npos ? text.size() : nl + 1;
    }
    if (!replaceDurably(file_, text.substr(start), error)) {
        Log::warn("event outbox: " + error);
        return false;
    }
    return true;
}

std::vector<std::string> EventOutbox::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text, error;
    std::vector<std::string> out;
    if (!readWhole(file_, text, error)) return out;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        // A last line without its newline is still returned, while blank lines are skipped.
        if (nl == std::string::npos) nl = text.size();
        if (nl > start) out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

}  // namespace sr::sdk
