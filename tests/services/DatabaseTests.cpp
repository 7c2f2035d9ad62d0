/*
 * Checks the SQLite layer under the embedded back end: rollback, schema versions, file permissions
 * and the upgrade of an older file. Each test works in its own temporary folder. Several open the
 * same path more than once, because the behaviour under test happens when a SqliteDatabase is
 * constructed on an existing file. RawDatabase changes the file outside that class to set up
 * states it would not write itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "services/embedded/RelayStore.h"
#include "services/embedded/SqliteDatabase.h"
#include "tests/services/RawDatabase.h"
#include "tests/support/TempDir.h"

namespace {

using services::embedded::Database;
using services::embedded::DatabaseError;
using services::embedded::RelayStore;
using services::embedded::SqliteDatabase;

// The permission bits of a file or folder.
unsigned ModeOf(const std::string& path) {
    // The struct starts zeroed, so a failed stat records a test failure and yields mode 0 instead
    // of stray memory.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type bits that st_mode also carries, so folders and files compare
    // directly with values such as 0700.
    return info.st_mode & 0777;
}

// Counts the rows of all players in a transaction of its own, after the one under test has ended,
// so it sees only what that one left.
int64_t CountItems(Database& db) {
    return db.Transaction([](Database& d) {
        auto s = d.Prepare("SELECT COUNT(*) FROM cloud_items");
        s.Step();
        return s.Int(0);
    });
}

TEST(DatabaseTests, ATransactionThatThrowsLeavesNothingBehind) {
    testsupport::TempDir dir;
    SqliteDatabase db(dir.path() + "/nested/services.db");  // the folder is created
    // The player is fixed to 'p', so the key alone decides whether two rows collide.
    auto insert = [](Database& d, const std::string& key) {
        d.Prepare("INSERT INTO cloud_items (player_id, key, value, written) VALUES ('p', ?1, 'v', 0)")
            .Bind(1, key)
            .Run();
    };
    // Both inserts have run when the exception leaves the lambda, so a count of 0 shows they were
    // undone. The caller's exception must also arrive with its own type, not wrapped in a
    // DatabaseError.
    EXPECT_THROW(db.Transaction([&](Database& d) {
        insert(d, "first");
        insert(d, "second");
        throw std::runtime_error("caller failed half-way");
    }),
                 std::runtime_error);
    EXPECT_EQ(CountItems(db), 0);
    // A broken constraint is a database error, and rolls back too.
    try {
        db.Transaction([&](Database& d) {
            insert(d, "one");
            insert(d, "one");
        });
        FAIL() << "duplicate key accepted";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.IsConstraint());
    }
    EXPECT_EQ(CountItems(db), 0);
    db.Transaction([&](Database& d) { insert(d, "kept"); });
    EXPECT_EQ(CountItems(db), 1);
}

TEST(DatabaseTests, TheSchemaIsCreatedOnceAndANewerOneIsRefused) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/services.db";
    {
        // The inner blocks close each connection before the next one opens the file.
        SqliteDatabase first(path);
        first.Transaction(
            [](Database& d) { d.Prepare("INSERT INTO accounts (id, created) VALUES ('a', 0)").Run(); });
    }
    {
        SqliteDatabase again(path);  // opening an existing file keeps its data
        EXPECT_EQ(again.Transaction([](Database& d) {
            auto s = d.Prepare("SELECT COUNT(*) FROM accounts");
            s.Step();
            return s.Int(0);
        }),
                  1);
    }
    {
        servicestest::RawDatabase raw(path);
        // WAL mode is stored in the file itself, so a separate connection can see that
        // SqliteDatabase switched it on.
        EXPECT_EQ(raw.Query("PRAGMA journal_mode"), "wal");
        raw.Exec("PRAGMA user_version=99");
    }
    EXPECT_THROW(SqliteDatabase newer(path), DatabaseError);
}

TEST(DatabaseTests, TheFolderAndFilesAreTheUsersAloneAndAreMadeSoAgain) {
    testsupport::TempDir dir;
    // The umask belongs to the whole process, so the old one is put back at the end. With 022 a
    // plainly created folder would get 0755, so 0700 and 0600 must be set on purpose.
    const mode_t previousUmask = ::umask(022);  // a usual umask: new files readable by everyone
    const std::string folder = dir.path() + "/data";
    const std::string path = folder + "/services.db";
    const std::vector<std::string> files = {path, path + "-wal", path + "-shm"};
    {
        SqliteDatabase db(path);
        // A write brings SQLite's own -wal and -shm files into being.
        db.Transaction(
            [](Database& d) { d.Prepare("INSERT INTO accounts (id, created) VALUES ('a', 0)").Run(); });
        EXPECT_EQ(ModeOf(folder), 0700u);
        for (const auto& file : files) EXPECT_EQ(ModeOf(file), 0600u) << file;

        // Files found open to others (left by an older build, copied by hand) are private after
        // the next open.
        for (const auto& file : files) ::chmod(file.c_str(), 0644);
        // The first connection stays open here: SQLite removes the -wal and -shm files when the
        // last connection closes, and there would be nothing to check.
        SqliteDatabase again(path);
        for (const auto& file : files) EXPECT_EQ(ModeOf(file), 0600u) << file;
    }
    ::umask(previousUmask);
}

TEST(DatabaseTests, RelayKeysOfAVersionOneFileAreReplacedByTheirHashes) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/services.db";
    const std::vector<uint8_t> key(RelayStore::KeyBytes, 0x5a);
    std::string keyHex;
    // Spells the same bytes as key in hexadecimal, so the SQL blob literal below stores exactly
    // what CheckKey is later given.
    for (size_t i = 0; i < key.size(); ++i) keyHex += "5a";
    { SqliteDatabase created(path); }
    // Back to version 1, whose allocations held their keys as they are and which had no sign-in
    // failures yet.
    const std::string downgrade =
        "DROP TABLE sign_in_failures;"
        "ALTER TABLE allocations RENAME COLUMN key_hash TO key;"
        "INSERT INTO allocations (id, owner_id, max_connections, address, port, key, connection_data, "
        "created) VALUES ('old', 'p', 4, '127.0.0.1', 7777, x'" +
        keyHex + "', x'00', 0); PRAGMA user_version=1;";
    EXPECT_EQ(servicestest::RawDatabase(path).Exec(downgrade), SQLITE_OK);

    // Opening the file runs the upgrade, so it must come after the downgrade.
    SqliteDatabase db(path);
    RelayStore relay(db);
    // The original key still passes although the stored bytes differ from it, so allocations made
    // before the upgrade stay usable.
    EXPECT_TRUE(relay.CheckKey("old", key));
    db.Transaction([&](Database& d) {
        auto s = d.Prepare("SELECT key_hash FROM allocations WHERE id = 'old'");
        ASSERT_TRUE(s.Step());
        EXPECT_NE(s.Blob(0), key);
        auto version = d.Prepare("PRAGMA user_version");
        version.Step();
        EXPECT_EQ(version.Int(0), SqliteDatabase::SchemaVersion);
    });
}

}  // namespace
