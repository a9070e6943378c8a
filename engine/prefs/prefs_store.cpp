#include "engine/prefs/prefs_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/core/log.h"

namespace sr {
namespace fs = std::filesystem;

namespace {

// One value per key; STRICT with an ANY column keeps integers as integers and texts as texts.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID";
// How SQLite keeps that statement in sqlite_master: a store holds this one table and nothing else.
constexpr const char* kStoredSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID";
constexpr const char* kGetSql = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kSetSql =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAllSql = "DELETE FROM prefs";
constexpr const char* kListSql = "SELECT key, value FROM prefs ORDER BY key";

void logError(std::string_view what) { Log::error(std::string("prefs: ").append(what)); }
void logWarn(std::string_view what) { Log::warn(std::string("prefs: ").append(what)); }

// Serialises opening, checking and recovering between processes sharing a data folder, so two
// games started at once never both move the same file aside. Held only while opening.
class FolderLock {
public:
    FolderLock(const fs::path& dir, std::chrono::milliseconds timeout) {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                logWarn("data folder stayed locked by another process; opening without the lock");
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the flock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

enum class Outcome {
    Ok,       // open, checked, ready
    Damaged,  // not a database, corrupt, unreadable or of another shape: move it aside
    IoError,  // a read error that may pass: try again, then treat as damaged
    Busy,     // held locked by another connection past the busy timeout: try again, never move
    Failed,   // cannot be opened here at all (e.g. the folder is not writable)
};

Outcome classify(int rc, bool fileExists) {
    switch (rc & 0xff) {
        case SQLITE_OK: return Outcome::Ok;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return Outcome::Damaged;
        case SQLITE_CANTOPEN: return fileExists ? Outcome::Damaged : Outcome::Failed;
        case SQLITE_IOERR: return Outcome::IoError;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL: return Outcome::Busy;
        default: return Outcome::Failed;
    }
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // Resets on scope exit so the statement never holds a read snapshot between calls.
    struct Use {
        sqlite3_stmt* stmt;
        ~Use() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    };
};

}  // namespace

struct PrefsStore::Impl {
    sqlite3* db = nullptr;
    Statement get, set, erase, eraseAll, list;
    mutable std::mutex mutex;

    ~Impl() { close(); }

    void close() {
        for (Statement* s : {&get, &set, &erase, &eraseAll, &list}) {
            sqlite3_finalize(s->stmt);
            s->stmt = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    // Runs a statement that returns rows; the first column of each row is collected.
    int query(const char* sql, std::vector<std::string>* rows) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (rows) {
                auto* text = sqlite3_column_text(stmt, 0);
                rows->emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    struct Attempt {
        Outcome outcome = Outcome::Ok;
        std::string problem;
    };

    Attempt fail(int rc, bool fileExists, std::string_view step) {
        Attempt a{classify(rc, fileExists), std::string(step) + ": " + message()};
        close();
        return a;
    }

    // Opens the database at path (":memory:" for none), checks it and prepares the statements.
    // Until the file has passed, nothing is written to it and closing does not checkpoint, so
    // a file found damaged is set aside exactly as it was, with its -wal.
    Attempt open(const std::string& path, PrefsOptions options, bool onDisk) {
        bool fileExists = onDisk && fs::exists(path);
        if (fileExists) {
            if (auto problem = headerProblem(path)) return {Outcome::Damaged, *problem};
        }
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) return fail(rc, fileExists, "open");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, int(options.busyTimeout.count()));
        if (onDisk) {
            std::vector<std::string> check;
            rc = query("PRAGMA quick_check", &check);
            if (rc != SQLITE_OK) return fail(rc, fileExists, "quick check");
            if (check.empty() || check[0] != "ok") {
                std::string problem = "quick check:";
                for (size_t i = 0; i < check.size() && i < 5; ++i) problem += " " + check[i] + ";";
                close();
                return {Outcome::Damaged, problem};
            }
            // Only a file holding our one table is ours: another shape of prefs table (no key
            // constraint, a view), or another program's database, is not ours to change.
            std::vector<std::string> objects;
            rc = query("SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master ORDER BY name",
                       &objects);
            if (rc != SQLITE_OK) return fail(rc, fileExists, "schema check");
            const std::string ours = std::string("table prefs: ") + kStoredSchema;
            if (!objects.empty() && objects != std::vector<std::string>{ours}) {
                std::string found;
                for (size_t i = 0; i < objects.size() && i < 3; ++i)
                    found += (i ? ", " : "") + objects[i].substr(0, objects[i].find(':'));
                if (objects.size() > 3) found += ", ...";
                close();
                return {Outcome::Damaged, "not a StackRunner save: it holds " + found +
                                              " instead of exactly the prefs key-value table"};
            }
            std::vector<std::string> mode;
            rc = query("PRAGMA journal_mode=WAL", &mode);
            if (rc != SQLITE_OK) return fail(rc, fileExists, "journal mode");
            if (mode.empty() || mode[0] != "wal")
                logWarn("WAL journal not available here; using " + (mode.empty() ? std::string("?") : mode[0]));
            rc = query("PRAGMA synchronous=FULL", nullptr);
            if (rc != SQLITE_OK) return fail(rc, fileExists, "synchronous");
        }
        rc = query(kSchema, nullptr);
        if (rc != SQLITE_OK) return fail(rc, fileExists, "schema");
        struct Prep {
            Statement* target;
            const char* sql;
        };
        for (Prep p : {Prep{&get, kGetSql}, Prep{&set, kSetSql}, Prep{&erase, kDeleteSql},
                       Prep{&eraseAll, kDeleteAllSql}, Prep{&list, kListSql}}) {
            rc = sqlite3_prepare_v3(db, p.sql, -1, SQLITE_PREPARE_PERSISTENT, &p.target->stmt, nullptr);
            if (rc != SQLITE_OK) return fail(rc, fileExists, "prepare");
        }
        // Healthy: the last connection to close may fold the WAL back into the file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return {};
    }

    // A file that is not empty and does not start with SQLite's header is not a database; said
    // before SQLite opens it, so that SQLite never touches it or a -wal beside it.
    static std::optional<std::string> headerProblem(const std::string& path) {
        static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                             'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return std::nullopt;  // SQLite will say why it cannot be opened
        char head[16];
        size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        if (n == 0) return std::nullopt;  // an empty file is an empty database
        if (n < sizeof head || std::memcmp(head, kHeader, sizeof head) != 0)
            return "not an SQLite database: the file does not start with its header";
        return std::nullopt;
    }

    // Runs a prepared statement that writes; true when it committed.
    bool write(Statement& s, std::string_view what) {
        int rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_DONE) {
            logError(std::string(what) + " failed: " + message());
            return false;
        }
        return true;
    }
};

namespace {

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// Moves file (and its -wal and -shm companions, which belong to it) aside beside it.
// Returns the new name of the main file, or nothing when it could not be moved.
std::optional<fs::path> moveAside(const fs::path& file, std::string& problem) {
    fs::path base = file;
    base += ".damaged-" + timestamp();
    fs::path aside = base;
    for (int n = 2; fs::exists(aside); ++n) {
        aside = base;
        aside += "-" + std::to_string(n);
    }
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        problem += "; could not move it aside: " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path from = file;
        from += suffix;
        if (!fs::exists(from)) continue;
        fs::path to = aside;
        to += suffix;
        fs::rename(from, to, ec);
        if (ec) {
            // A stale WAL left under the old name would be replayed into the fresh database.
            problem += std::string("; could not move ") + from.string() + " aside: " + ec.message();
            return std::nullopt;
        }
    }
    return aside;
}

// Why the store cannot be used on disk although nothing is damaged: a file the user may not read
// or write, or a folder where SQLite cannot make its journal. Such a file stays where it is.
std::optional<std::string> permissionProblem(const fs::path& dir, const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path f = file;
        f += suffix;
        if (!fs::exists(f, ec)) continue;
        if (::access(f.c_str(), R_OK) != 0)
            return "cannot read " + f.string() + ": " + std::strerror(errno) + " (it is left as it is)";
        if (::access(f.c_str(), W_OK) != 0)
            return "cannot write " + f.string() + ": " + std::strerror(errno) + " (it is left as it is)";
    }
    if (::access(dir.c_str(), W_OK) != 0)
        return "cannot write in the save folder " + dir.string() + ": " + std::strerror(errno);
    return std::nullopt;
}

// A path as an SQLite URI ("file:...?mode=ro"), with the characters a URI gives meaning escaped.
std::string fileUri(const fs::path& file, const char* query) {
    std::string out = "file:";
    for (unsigned char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "?" + query;
}

}  // namespace

// Copies the keys of a save that can be read but not written into this (in-memory) store, so
// the session shows the player's progress although nothing will be saved. The file is opened
// read-only and never changed.
static void copySavedKeys(PrefsStore::Impl& into, const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec) || ::access(file.c_str(), R_OK) != 0) return;
    // Without -shm a read-only folder refuses a WAL database; immutable reads the file alone.
    for (const char* query : {"mode=ro", "mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(fileUri(file, query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        sqlite3_stmt* check = nullptr;
        bool ours = false;
        if (rc == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &check, nullptr) == SQLITE_OK) {
            int rows = 0;
            while (sqlite3_step(check) == SQLITE_ROW) {
                auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(check, 2));
                ours = ++rows == 1 && sql && std::string(sql) == kStoredSchema;
            }
            ours = ours && rows == 1;
        }
        sqlite3_finalize(check);
        sqlite3_stmt* list = nullptr;
        if (ours && sqlite3_prepare_v2(db, kListSql, -1, &list, nullptr) == SQLITE_OK) {
            int n = 0;
            while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
                Statement::Use use{into.set.stmt};
                sqlite3_bind_value(into.set.stmt, 1, sqlite3_column_value(list, 0));
                sqlite3_bind_value(into.set.stmt, 2, sqlite3_column_value(list, 1));
                if (sqlite3_step(into.set.stmt) == SQLITE_DONE) ++n;
            }
            sqlite3_finalize(list);
            sqlite3_close_v2(db);
            if (rc == SQLITE_DONE) {
                logWarn("showing the " + std::to_string(n) + " saved keys of " + file.string() + " read-only");
                return;
            }
            continue;
        }
        sqlite3_close_v2(db);
        if (!ours && rc == SQLITE_OK) return;  // readable, but not a save of ours: nothing to show
    }
}

PrefsStore::PrefsStore() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<PrefsStore> PrefsStore::inMemory() {
    std::unique_ptr<PrefsStore> store(new PrefsStore());
    auto a = store->impl_->open(":memory:", {}, false);
    if (a.outcome != Outcome::Ok) logError("in-memory store failed: " + a.problem);
    return store;
}

PrefsStore::PrefsStore(const fs::path& dataDir, PrefsOptions options) : PrefsStore() {
    file_ = dataDir / kFileName;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        report_.problem = "cannot make the data folder " + dataDir.string() + ": " + ec.message();
    } else if (auto problem = permissionProblem(dataDir, file_)) {
        report_.problem = *problem;
        report_.unwritable = true;
    } else {
        FolderLock lock(dataDir, options.busyTimeout);
        Impl::Attempt a;
        for (int tries = 0; tries < 3; ++tries) {
            a = impl_->open(file_.string(), options, true);
            if (a.outcome != Outcome::IoError && a.outcome != Outcome::Busy) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A read error that does not pass means the file cannot be read.
        if (a.outcome == Outcome::IoError) a.outcome = Outcome::Damaged;
        if (a.outcome == Outcome::Damaged) {
            std::string problem = file_.string() + " is damaged (" + a.problem + ")";
            if (auto aside = moveAside(file_, problem)) {
                logError(problem + "; kept it as " + aside->string() + " and started a fresh store");
                report_.recovered = true;
                report_.keptAs = *aside;
                report_.problem = problem;
                a = impl_->open(file_.string(), options, true);
                if (a.outcome != Outcome::Ok) problem = "fresh " + file_.string() + ": " + a.problem;
            }
            report_.problem = problem;
        } else if (a.outcome != Outcome::Ok) {
            report_.problem = file_.string() + ": " + a.problem;
        }
        if (a.outcome == Outcome::Ok) {
            report_.persistent = true;
            return;
        }
    }
    // The game goes on without saving rather than not at all.
    logError(report_.problem + "; progress will not be saved this session");
    auto b = impl_->open(":memory:", options, false);
    if (b.outcome != Outcome::Ok) logError("in-memory store failed: " + b.problem);
    else if (report_.unwritable) copySavedKeys(*impl_, file_);
}

PrefsStore::~PrefsStore() = default;

std::optional<PrefsStore::Value> PrefsStore::get(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    auto* stmt = impl_->get.stmt;
    if (!stmt) return std::nullopt;
    Statement::Use use{stmt};
    sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
        logError("reading " + std::string(key) + " failed: " + impl_->message());
        return std::nullopt;
    }
    if (sqlite3_column_type(stmt, 0) == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(stmt, 0);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            return Value(std::int32_t(v));
        logWarn(std::string(key) + " holds " + std::to_string(v) + ", outside 32 bits; read as text");
    }
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    return Value(std::string(text ? text : "", size_t(sqlite3_column_bytes(stmt, 0))));
}

std::int32_t PrefsStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    auto v = get(key);
    if (v && std::holds_alternative<std::int32_t>(*v)) return std::get<std::int32_t>(*v);
    return defaultValue;
}

std::string PrefsStore::getString(std::string_view key, std::string_view defaultValue) const {
    auto v = get(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(std::move(*v));
    return std::string(defaultValue);
}

bool PrefsStore::hasKey(std::string_view key) const { return get(key).has_value(); }

bool PrefsStore::setInt(std::string_view key, std::int32_t value) {
    std::lock_guard lock(impl_->mutex);
    auto* stmt = impl_->set.stmt;
    if (!stmt) return false;
    Statement::Use use{stmt};
    sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, value);
    return impl_->write(impl_->set, "setting " + std::string(key));
}

bool PrefsStore::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(impl_->mutex);
    auto* stmt = impl_->set.stmt;
    if (!stmt) return false;
    Statement::Use use{stmt};
    sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, value.data(), int(value.size()), SQLITE_TRANSIENT);
    return impl_->write(impl_->set, "setting " + std::string(key));
}

bool PrefsStore::deleteKey(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    auto* stmt = impl_->erase.stmt;
    if (!stmt) return false;
    Statement::Use use{stmt};
    sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    return impl_->write(impl_->erase, "deleting " + std::string(key));
}

bool PrefsStore::deleteAll() {
    std::lock_guard lock(impl_->mutex);
    auto* stmt = impl_->eraseAll.stmt;
    if (!stmt) return false;
    Statement::Use use{stmt};
    return impl_->write(impl_->eraseAll, "deleting every key");
}

std::vector<PrefsStore::Entry> PrefsStore::entries() const {
    std::vector<Entry> out;
    std::vector<std::string> keys;
    {
        std::lock_guard lock(impl_->mutex);
        auto* stmt = impl_->list.stmt;
        if (!stmt) return out;
        Statement::Use use{stmt};
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            auto* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            keys.emplace_back(k ? k : "", size_t(sqlite3_column_bytes(stmt, 0)));
        }
        if (rc != SQLITE_DONE) logError("listing keys failed: " + impl_->message());
    }
    // Values through get() so that listing and reading can never disagree on a type.
    for (auto& k : keys)
        if (auto v = get(k)) out.push_back({std::move(k), std::move(*v)});
    return out;
}

std::string PrefsStore::integrityCheck() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->db) return "no database";
    std::vector<std::string> rows;
    int rc = impl_->query("PRAGMA integrity_check", &rows);
    if (rc != SQLITE_OK) return "integrity check failed: " + impl_->message();
    std::string out;
    for (auto& r : rows) out += (out.empty() ? "" : "; ") + r;
    return out;
}

}  // namespace sr

namespace sr {

std::string PrefsStore::libraryVersion() { return sqlite3_libversion(); }

}  // namespace sr
