// A damaged or unreadable prefs.db is kept beside under another name, never deleted, and a
// fresh store starts; a healthy or empty file is opened as it is.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <random>

#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "temp_dir.h"

namespace sr {
namespace {
namespace fs = std::filesystem;

// A real store file with enough keys to fill several pages, checkpointed and closed.
std::string healthyDatabase(const fs::path& scratch) {
    // The scratch folder is only a name under the test's temp folder until this call. Calling it
    // again when the folder exists is harmless.
    fs::create_directories(scratch);
    {
        // The inner block ends the store's life before the file is read back, so the returned
        // bytes come from a closed database and not from one still being written.
        PrefsStore store(scratch);
        // Values are forty equal letters that cycle with i: key0 holds "aaa...", key25 "zzz...",
        // key26 "aaa..." again. That is 16000 bytes of values alone, well past the 4096 bytes that
        // the PagesOverwritten cases leave untouched.
        for (int i = 0; i < 400; ++i) store.setString("key" + std::to_string(i), std::string(40, char('a' + i % 26)));
        // The healthy case looks for this 7 again after its second opening, as proof that the
        // content survived.
        store.setInt("CurrentLevel", 7);
    }
    return test::readFile(scratch / "prefs.db");
}

// The generator's sequence is fixed by its seed, so calling this again with the same arguments
// gives the same bytes. TwoRecoveriesInOneSecondKeepBothFiles relies on that instead of keeping
// copies. The cast keeps the low eight bits of each number.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(rng());
    return s;
}

// Builds a file through SQLite itself, without PrefsStore, so a case can have any schema it likes.
// Returns the bytes of the closed file.
std::string databaseWith(const fs::path& scratch, const char* sql) {
    fs::create_directories(scratch);
    fs::path file = scratch / "foreign.db";
    // A file left by an earlier call in the same scratch folder would make CREATE TABLE fail.
    fs::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function returning a string. The handle is also still closed after a failure.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    return test::readFile(file);
}

// The table has the right name but other columns, name and amount, so the name alone cannot tell
// it from the store's own.
std::string foreignDatabase(const fs::path& scratch) {
    return databaseWith(scratch, "CREATE TABLE prefs(name TEXT, amount REAL); INSERT INTO prefs VALUES('x', 1.5)");
}

struct DamageCase {
    const char* name;
    // A function and not ready bytes, because the case list is built before a test has its temp
    // folder. Each test calls it with a scratch folder of its own.
    std::function<std::string(const fs::path& scratch)> makeBytes;
    bool withWal;       // a -wal file lies beside it too
    bool movedAside;    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedDatabase : public ::testing::TestWithParam<DamageCase> {};

// Plants the case's bytes as prefs.db, opens a store on them, compares the report, the kept files
// and the log with the case, then writes a key and opens the folder a second time.
TEST_P(DamagedDatabase, IsKeptBesideAndAFreshStoreStarts) {
    const auto& c = GetParam();
    test::TempDir dir;
    // Built in a sibling folder, so nothing the builder leaves behind lies next to the prefs.db
    // under test.
    const std::string bytes = c.makeBytes(dir / "scratch");
    fs::path data = dir / "data";
    fs::create_directories(data);
    test::writeFile(data / "prefs.db", bytes);
    const std::string walBytes = randomBytes(5000, 7);
    if (c.withWal) test::writeFile(data / "prefs.db-wal", walBytes);

    // Must exist before the store, since the damage is reported while the store opens.
    LogCapture log;
    {
        PrefsStore store(data);
        const auto& report = store.openReport();
        // Expected of every case: even after damage the store must save to disk.
        EXPECT_TRUE(report.persistent) << report.problem;
        EXPECT_EQ(report.recovered, c.movedAside) << report.problem;
        if (c.movedAside) {
            EXPECT_EQ(report.keptAs.parent_path(), data);
            // rfind with start 0 can match only at the very beginning, so this is a prefix test: 0
            // on a match, npos otherwise.
            EXPECT_EQ(report.keptAs.filename().string().rfind("prefs.db.damaged-", 0), 0u);
            EXPECT_TRUE(test::readFile(report.keptAs) == bytes) << "the kept file differs";  // byte for byte
            if (c.withWal) {
                fs::path keptWal = report.keptAs;
                // += appends to the file name, where / would add a path component. SQLite looks
                // for a WAL under the database's name plus "-wal", so the kept pair still belongs
                // together.
                keptWal += "-wal";
                EXPECT_TRUE(test::readFile(keptWal) == walBytes)
                    << "the kept WAL differs: " << test::readFile(keptWal).size() << " bytes";
            }
            EXPECT_TRUE(log.contains("is damaged")) << "no error logged";
            EXPECT_TRUE(log.contains(report.keptAs.string()));
            EXPECT_TRUE(store.entries().empty());
        } else {
            EXPECT_FALSE(log.contains("is damaged"));
        }
        EXPECT_TRUE(store.setInt("Gem", 99));
        EXPECT_EQ(store.integrityCheck(), "ok");
    }
    // The fresh store is a store like any other: reopened as it is, keeping what was written.
    log.clear();
    PrefsStore again(data);
    EXPECT_FALSE(again.openReport().recovered) << again.openReport().problem;
    EXPECT_EQ(again.getInt("Gem"), 99);
    // Only HealthyStore gets past both conditions: EmptyFile is not moved aside either, but it has
    // no level to find.
    if (!c.movedAside && bytes.size() > 0) {
        EXPECT_EQ(again.getInt("CurrentLevel"), 7);
    }
}

// The last two flags of a case are withWal and movedAside. SqliteHeaderThenGarbage joins the 100
// bytes of a real SQLite header to 16284 random ones, 16384 in all, so a check of the file's first
// bytes would not notice the damage.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDatabase,
    ::testing::ValuesIn(std::vector<DamageCase>{
        {"RandomGarbage", [](const fs::path&) { return randomBytes(8192, 1); }, false, true},
        {"PlainText", [](const fs::path&) { return std::string("CurrentLevel=3\nGem=120\n"); }, false, true},
        {"GarbageWithAWalBeside", [](const fs::path&) { return randomBytes(4096, 2); }, true, true},
        {"SqliteHeaderThenGarbage",
         [](const fs::path& s) { return healthyDatabase(s).substr(0, 100) + randomBytes(16284, 3); }, false, true},
        {"PagesOverwritten",
         [](const fs::path& s) {
             std::string db = healthyDatabase(s);
             // The first 4096 bytes, header included, stay genuine and the rest becomes junk of
             // equal length. The file keeps its size, so only reading further in shows the damage.
             std::string junk = randomBytes(db.size() - 4096, 4);
             return db.replace(4096, junk.size(), junk);
         },
         false, true},
        {"PagesOverwrittenWithAWalBeside",
         [](const fs::path& s) {
             std::string db = healthyDatabase(s);
             std::string junk = randomBytes(db.size() - 4096, 5);
             return db.replace(4096, junk.size(), junk);
         },
         true, true},
        {"CutShort",
         [](const fs::path& s) {
             // The front half keeps its valid header, while the pages beyond the cut are gone.
             std::string db = healthyDatabase(s);
             return db.substr(0, db.size() / 2);
         },
         false, true},
        {"ForeignDatabaseWithAnotherPrefsTable", [](const fs::path& s) { return foreignDatabase(s); }, false, true},
        // These were opened as they were: nothing was ever saved again (no key constraint for the
        // upsert, a view), or another program's file silently gained a prefs table.
        {"PrefsTableWithoutAKeyConstraint",
         [](const fs::path& s) { return databaseWith(s, "CREATE TABLE prefs(key TEXT, value ANY)"); }, false, true},
        {"PrefsView",
         [](const fs::path& s) {
             // The view has the expected name and the columns key and value, but SQLite refuses to
             // insert into a view that has no trigger for it.
             return databaseWith(s, "CREATE TABLE t(key TEXT, value); CREATE VIEW prefs AS SELECT * FROM t");
         },
         false, true},
        {"AnotherProgramsDatabase",
         [](const fs::path& s) {
             // A sound SQLite file with no prefs table at all: being readable is not enough to be
             // opened as it is.
             return databaseWith(s, "CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES('Ann')");
         },
         false, true},
        {"OurTableBesideAnother",
         [](const fs::path& s) {
             // This prefs table does have a primary key, unlike PrefsTableWithoutAKeyConstraint.
             // The table beside it is still expected to send the file aside.
             return databaseWith(s, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, "
                                    "WITHOUT ROWID; CREATE TABLE extra(x)");
         },
         false, true},
        {"EmptyFile", [](const fs::path&) { return std::string(); }, false, false},
        {"HealthyStore", [](const fs::path& s) { return healthyDatabase(s); }, false, false},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedDatabase, TwoRecoveriesInOneSecondKeepBothFiles) {
    test::TempDir dir;
    std::vector<fs::path> kept;
    // Each pass ends by closing its store, and the next one overwrites the fresh prefs.db with new
    // junk, so the same folder goes through recovery twice.
    for (unsigned seed : {11u, 12u}) {
        test::writeFile(dir / "prefs.db", randomBytes(4096, seed));
        PrefsStore store(dir.path());
        // Fatal, because the lines after the loop index kept[0] and kept[1].
        ASSERT_TRUE(store.openReport().recovered);
        kept.push_back(store.openReport().keptAs);
    }
    // Two quick passes can share a timestamp. Equal names would mean that the second kept file had
    // replaced the first.
    EXPECT_NE(kept[0], kept[1]);
    EXPECT_TRUE(test::readFile(kept[0]) == randomBytes(4096, 11));
    EXPECT_TRUE(test::readFile(kept[1]) == randomBytes(4096, 12));
}

}  // namespace
}  // namespace sr
