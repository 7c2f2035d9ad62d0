#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/embedded/Database.h"

struct sqlite3;

namespace services::embedded {

class SqliteStatement;

// One SQLite database file opened in WAL mode with a busy timeout, so that several processes on
// the machine can share it. The object is its own single connection, guarded by a mutex: one
// transaction at a time per SqliteDatabase; other processes wait on the file lock for up to the busy
// timeout (write transactions take the lock when they begin, so they never conflict midway).
// The schema is created on first use and versioned with the file's user version.
class SqliteDatabase : public Database {
public:
    // Opens (creating the file 0600 and its folder 0700 when missing, and making files of the
    // database found open to others private again) and brings the schema up to date.
    // Throws DatabaseError.
    explicit SqliteDatabase(const std::string& path, int busyTimeoutMs = 5000);
    ~SqliteDatabase() override;

    const std::string& path() const { return path_; }

    Statement Prepare(std::string_view sql) override;
    int64_t Changes() const override;

    // Schema version this build writes.
    static constexpr int SchemaVersion = 3;

protected:
    Database& Acquire() override;
    void Release(Database& connection) override;
    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override;

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    void Exec(const char* sql);
    void Close();
    void Migrate();
    [[noreturn]] void Fail(int code, std::string_view what) const;

    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>, TextHash, std::equal_to<>> statements_;
};

}  // namespace services::embedded
