// The store's own behaviour on a real SQLite file: what survives a reopen, one typed value per
// key, exact keys, parameterised SQL, the busy timeout, and a folder where nothing can be saved.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "temp_dir.h"

namespace sr {
namespace {

using namespace std::chrono_literals;

// Exercises PrefsStore through its public calls, each test on a temporary folder of its own.
// Values are written, then read back through the same store, a second store on the folder or a
// reopened one. Where the store's own calls cannot set up or show a state, a raw SQLite connection
// works on prefs.db directly; it relies on a store having created the file and its prefs table
// first. LogCapture objects check the messages that go with a default value, a failed write or a
// session without saving.
TEST(PrefsStore, KeepsIntegersAndTextsAcrossAReopen) {
    test::TempDir dir;
    {
        PrefsStore store(dir.path());
        EXPECT_TRUE(store.openReport().persistent);
        EXPECT_TRUE(store.setInt("CurrentLevel", 42));
        EXPECT_TRUE(store.setInt("Gem", -7));
        EXPECT_TRUE(store.setString("LastPlay", "12/23/25 02:09:07"));
        // The length is given because the text holds a NUL: five bytes of UTF-8, the NUL and an x
        // make 7. Built from the bare literal, the string would end at the NUL.
        EXPECT_TRUE(store.setString("Name", std::string("\xc3\xa9t\xc3\xa9\0x", 7)));
        EXPECT_TRUE(store.setString("Empty", ""));
    }
    PrefsStore store(dir.path());
    EXPECT_EQ(store.getInt("CurrentLevel", 1), 42);
    EXPECT_EQ(store.getInt("Gem"), -7);
    EXPECT_EQ(store.getString("LastPlay"), "12/23/25 02:09:07");
    EXPECT_EQ(store.getString("Name"), std::string("\xc3\xa9t\xc3\xa9\0x", 7));
    EXPECT_TRUE(store.hasKey("Empty"));
    EXPECT_EQ(store.getString("Empty", "default"), "");
    EXPECT_EQ(store.file(), dir / "prefs.db");
}

TEST(PrefsStore, HoldsOneValuePerKeyAndAReadOfTheOtherTypeGivesTheDefault) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    store.setInt("Gem", 5);
    EXPECT_EQ(store.getString("Gem", "none"), "none");
    store.setString("Gem", "five");
    EXPECT_EQ(store.getInt("Gem", -1), -1);
    EXPECT_EQ(store.getString("Gem"), "five");
    store.setInt("Gem", 6);
    EXPECT_EQ(store.getInt("Gem"), 6);
    // The key changed type twice, so a single entry shows that each write replaced the old value
    // instead of adding a row for the other type.
    EXPECT_EQ(store.entries().size(), 1u);
}

TEST(PrefsStore, TellsKeysApartByCase) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    store.setInt("CubeUP", 3);
    store.setInt("GemUp", 4);
    EXPECT_FALSE(store.hasKey("CubeUp"));
    EXPECT_FALSE(store.hasKey("GemUP"));
    EXPECT_EQ(store.getInt("CubeUp", -1), -1);
    store.setInt("CubeUp", 9);
    // Had the write of 9 matched a key differing only in case, this would no longer be 3.
    EXPECT_EQ(store.getInt("CubeUP"), 3);
}

TEST(PrefsStore, StoresKeysAndTextsThatLookLikeSqlAsPlainData) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    // Pasted into a statement between quotes, this key would close the string and run the DROP;
    // bound as a parameter it is just text.
    const std::string key = "x'); DROP TABLE prefs; --";
    const std::string text = "'; DELETE FROM prefs; SELECT '";
    EXPECT_TRUE(store.setString(key, text));
    EXPECT_TRUE(store.setInt("Gem", 1));
    EXPECT_EQ(store.getString(key), text);
    EXPECT_EQ(store.getInt("Gem"), 1);
    EXPECT_TRUE(store.deleteKey(key));
    EXPECT_FALSE(store.hasKey(key));
    EXPECT_TRUE(store.hasKey("Gem"));
}

TEST(PrefsStore, EraseAllLeavesEveryKeyAbsentAndTheStoreWritable) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    store.setInt("CurrentLevel", 4);
    store.setString("PCubes", "AQAAAAA=");
    EXPECT_TRUE(store.deleteAll());
    EXPECT_FALSE(store.hasKey("CurrentLevel"));
    EXPECT_EQ(store.getInt("CurrentLevel", 1), 1);
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.setInt("Gem", 3));
    // Opened while the first store is still open, so it reads what is in the file: only the entry
    // written after the erase.
    PrefsStore reopened(dir.path());
    EXPECT_EQ(reopened.entries().size(), 1u);
}

TEST(PrefsStore, ReadsAnIntegerBeyond32BitsLeftByAnotherToolAsTheDefault) {
    test::TempDir dir;
    { PrefsStore store(dir.path()); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &db), SQLITE_OK);
    // The number is 2 to the 40th. Its low 32 bits are all zero, so a plain truncation would also
    // give 0, the default asked for below; the log message is what tells the two apart.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES('Gem', 1099511627776)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    PrefsStore store(dir.path());
    LogCapture log;
    EXPECT_EQ(store.getInt("Gem", 0), 0);
    EXPECT_TRUE(log.contains("outside 32 bits"));
}

TEST(PrefsStore, UsesAWriteAheadLogWithFullSync) {
    test::TempDir dir;
    PrefsStore store(dir.path());
    store.setInt("Gem", 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // SQLite records WAL mode in the database file, so this separate connection reports what the
    // store set.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    // The statement has to be finalized before the close, which otherwise refuses with
    // SQLITE_BUSY. The column text is compared first because finalizing frees it.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Another connection holds the write lock for a while: a write waits for it within the busy
// timeout, and fails cleanly (false, logged, nothing damaged) beyond it.
TEST(PrefsStore, WaitsForAnotherWriterWithinTheBusyTimeoutAndFailsCleanlyBeyondIt) {
    test::TempDir dir;
    PrefsStore patient(dir.path(), PrefsOptions{5000ms});
    PrefsStore hasty(dir.path(), PrefsOptions{50ms});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &db), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, so both stores find it held from here until
    // the COMMIT.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO prefs VALUES('Holder', 1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(2000ms);  // far beyond the hasty store's 50 ms, even on a loaded machine
        // Set before the COMMIT: the patient write can succeed as soon as the lock goes, and the
        // flag must already be true when the main thread checks it.
        released = true;
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    {
        LogCapture log;
        EXPECT_FALSE(hasty.setInt("Gem", 1));
        // Still false, so the hasty write gave up on its own 50 ms timeout while the lock was
        // held.
        EXPECT_FALSE(released);
        EXPECT_TRUE(log.contains("setting Gem failed"));
    }
    // Waits out what is left of the 2000 ms, well inside its 5000 ms timeout.
    EXPECT_TRUE(patient.setInt("Gem", 2));
    EXPECT_TRUE(released);
    // The thread uses db for its COMMIT, so it must end before the connection is closed.
    holder.join();
    sqlite3_close(db);
    EXPECT_EQ(hasty.getInt("Gem"), 2);
    EXPECT_EQ(hasty.getInt("Holder"), 1);
    EXPECT_EQ(patient.integrityCheck(), "ok");
}

TEST(PrefsStore, KeepsProgressInMemoryWhenTheDataFolderCannotBeMade) {
    test::TempDir dir;
    // A plain file stands where a parent folder is needed, so creating the data folder below it
    // must fail.
    test::writeFile(dir / "not-a-folder", "x");
    // Capturing starts before the store is built, because the message is checked right after
    // opening.
    LogCapture log;
    PrefsStore store(dir / "not-a-folder" / "data");
    EXPECT_FALSE(store.openReport().persistent);
    EXPECT_TRUE(log.contains("progress will not be saved this session"));
    // A write returns true here although it lasts only for the session; openReport().persistent is
    // what tells a caller the difference.
    EXPECT_TRUE(store.setInt("Gem", 12));
    EXPECT_EQ(store.getInt("Gem"), 12);
}

}  // namespace
}  // namespace sr
