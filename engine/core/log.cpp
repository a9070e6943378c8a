/*
 * Keeps the process-wide sink map and level thresholds behind one mutex and passes each accepted
 * line on. write copies the sinks under the lock and calls them after it is released. LogCapture
 * registers such a sink and gathers lines under its own mutex.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace sr {
namespace {
struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    LogLevel minLevel = LogLevel::Debug;
    LogLevel stderrLevel = LogLevel::Warn;
};
// Built on first use, so code that logs during static initialisation finds it ready.
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warn: return "warn";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view line) {
    auto& s = state();
    // A copy, so that a sink may itself log or add and remove sinks: the mutex is not recursive,
    // and calling out under it would deadlock.
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        if (level < s.minLevel) return;
        if (s.sinks.empty()) {
            if (level >= s.stderrLevel)
                std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), int(line.size()), line.data());
            return;
        }
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    for (auto& sink : sinks) sink(level, line);
}

int Log::addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Ids start at 1 and only grow, so map order is installation order.
    int id = s.nextId++;
    s.sinks[id] = std::move(sink);
    return id;
}

void Log::removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::setMinLevel(LogLevel level) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.minLevel = level;
}

void Log::setStderrLevel(LogLevel level) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.stderrLevel = level;
}

LogCapture::LogCapture() {
    // The sink holds `this`, so the capture must stay at its address until the destructor removes
    // it.
    id_ = Log::addSink([this](LogLevel level, std::string_view text) {
        std::lock_guard lock(mutex_);
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { Log::removeSink(id_); }

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

size_t LogCapture::count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    // Counts lines, not occurrences: a line holding the fragment twice adds one, and an empty
    // fragment matches each line.
    return size_t(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.text.find(fragment) != std::string::npos;
    }));
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace sr
