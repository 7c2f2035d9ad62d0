#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "services/embedded/Database.h"
#include "tests/support/TempDir.h"

namespace {

using services::embedded::Database;
using services::embedded::DatabaseError;

int64_t CountItems(Database& db) {
    return db.Transaction([](Database& d) {
        auto s = d.Prepare("SELECT COUNT(*) FROM cloud_items");
        s.Step();
        return s.Int(0);
    });
}

TEST(DatabaseTests, ATransactionThatThrowsLeavesNothingBehind) {
    testsupport::TempDir dir;
    Database db(dir.path() + "/nested/services.db");  // the folder is created
    auto insert = [](Database& d, const std::string& key) {
        d.Prepare("INSERT INTO cloud_items (player_id, key, value, written) VALUES ('p', ?1, 'v', 0)")
            .Bind(1, key)
            .Run();
    };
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
        Database first(path);
        first.Transaction(
            [](Database& d) { d.Prepare("INSERT INTO accounts (id, created) VALUES ('a', 0)").Run(); });
    }
    {
        Database again(path);  // opening an existing file keeps its data
        EXPECT_EQ(again.Transaction([](Database& d) {
            auto s = d.Prepare("SELECT COUNT(*) FROM accounts");
            s.Step();
            return s.Int(0);
        }),
                  1);
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    std::string journal;
    sqlite3_exec(
        raw, "PRAGMA journal_mode",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &journal, nullptr);
    EXPECT_EQ(journal, "wal");
    sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_THROW(Database newer(path), DatabaseError);
}

}  // namespace
