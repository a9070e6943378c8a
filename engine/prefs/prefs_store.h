#pragma once
// The persistent key-value preferences store: one SQLite database, "prefs.db", in a data folder.
//
// Every key holds one value, an integer (signed 32-bit) or a text. Each set is its own
// transaction and is on disk when it returns (WAL journal, synchronous=FULL). Several stores,
// in one process or several, may share a folder: a writer waits for the lock (busy timeout)
// instead of failing.
//
// Nothing is lost: a database that is damaged, or is not ours (another program's SQLite file, a
// prefs table of another shape), is moved aside (prefs.db.damaged-...) and a fresh one is
// started. A file the user may not read or write, or a folder that cannot be written, is left
// where it is: the store then lives in memory for the session, holding a read-only copy of the
// saved keys when the file can be read. Operations never throw: reads give the default and writes return false
// on error, each with an error log line. SQLite stays inside this module's .cpp files.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sr {

struct PrefsOptions {
    // How long a write waits for another connection's lock before it gives up.
    std::chrono::milliseconds busyTimeout{5000};
};

class PrefsStore {
public:
    static constexpr std::string_view kFileName = "prefs.db";

    // What happened when the store was opened.
    struct OpenReport {
        bool persistent = false;          // false: the store lives in memory only
        bool recovered = false;           // a damaged database was moved aside
        std::filesystem::path keptAs;     // where it was moved (when recovered)
        std::string problem;              // why it was moved aside or not opened on disk
        bool unwritable = false;          // the file or folder may not be written (or read): left as it is
    };

    using Value = std::variant<std::int32_t, std::string>;
    struct Entry {
        std::string key;
        Value value;
    };

    // Opens (creating if needed) dataDir/prefs.db; never fails, see above.
    explicit PrefsStore(const std::filesystem::path& dataDir, PrefsOptions options = {});
    // A store that keeps nothing after it is destroyed.
    static std::unique_ptr<PrefsStore> inMemory();
    // The database library's version (for --version).
    static std::string libraryVersion();
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // The integer under key; the default when the key is absent or holds a text.
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) const;
    std::int32_t getInt(std::string_view key) const { return getInt(key, 0); }
    bool setInt(std::string_view key, std::int32_t value);

    // The text under key; the default when the key is absent or holds an integer.
    std::string getString(std::string_view key, std::string_view defaultValue) const;
    std::string getString(std::string_view key) const { return getString(key, {}); }
    bool setString(std::string_view key, std::string_view value);

    // The value under key, whatever its type.
    std::optional<Value> get(std::string_view key) const;
    bool hasKey(std::string_view key) const;
    bool deleteKey(std::string_view key);
    bool deleteAll();
    // Every key and value, ordered by key.
    std::vector<Entry> entries() const;

    // Runs PRAGMA integrity_check: "ok", or the problems found.
    std::string integrityCheck() const;

    const OpenReport& openReport() const { return report_; }
    // The database file (empty for an in-memory store).
    const std::filesystem::path& file() const { return file_; }

    struct Impl;

private:
    PrefsStore();
    std::unique_ptr<Impl> impl_;
    OpenReport report_;
    std::filesystem::path file_;
};

}  // namespace sr
