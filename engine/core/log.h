#pragma once
// The debug log. Lines go to every installed sink; with no sink they go to stderr at Warn and
// above. Tests install a capturing sink to read what was logged.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sr {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

const char* logLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void write(LogLevel level, std::string_view line);
    static void debug(std::string_view line) { write(LogLevel::Debug, line); }
    static void info(std::string_view line) { write(LogLevel::Info, line); }
    static void warn(std::string_view line) { write(LogLevel::Warn, line); }
    static void error(std::string_view line) { write(LogLevel::Error, line); }

    // Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);
    // Lines below this level are dropped before they reach any sink (default Debug).
    static void setMinLevel(LogLevel level);
    // Where lines go when no sink is installed: stderr from this level on (default Warn).
    static void setStderrLevel(LogLevel level);
};

// Collects log lines while alive; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines() const;
    bool contains(std::string_view fragment) const;
    size_t count(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int id_ = 0;
};

}  // namespace sr
