#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "services/backend/ServicesBackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace services::embedded {

// A failure of the database itself (cannot open, busy for longer than the timeout, disk full,
// constraint broken). The services turn it into their own "service unavailable" exceptions.
class DatabaseError : public backend::BackendUnavailable {
public:
    DatabaseError(int sqliteCode, const std::string& message)
        : backend::BackendUnavailable(message), sqliteCode_(sqliteCode) {}
    // The primary SQLite result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...).
    int sqliteCode() const { return sqliteCode_; }
    bool IsConstraint() const;

private:
    int sqliteCode_;
};

// One prepared statement of a Database, used inside Database::Transaction. Values are always
// bound as parameters (1-based indexes); SQL text never carries caller data. Columns are 0-based.
class Statement {
public:
    // `owned`: finalised with the Statement (otherwise it belongs to the Database's cache and is
    // only reset).
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned) : db_(db), stmt_(stmt), owned_(owned) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, int64_t(value)); }
    Statement& Bind(int index, bool value) { return Bind(index, int64_t(value ? 1 : 0)); }
    Statement& Bind(int index, double value);
    Statement& BindBlob(int index, std::span<const uint8_t> bytes);
    Statement& BindNull(int index);

    // Advances to the next row: true while there is one. Throws DatabaseError on failure.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();

    int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool owned_;
};

// One SQLite database file opened in WAL mode with a busy timeout, so that several processes on
// the machine can share it. The connection is guarded by a mutex: one transaction at a time per
// Database object; other processes wait on the file lock for up to the busy timeout.
// The schema is created on first use and versioned with the file's user version.
class Database {
public:
    // Opens (creating the file 0600 and its folder 0700 when missing, and making files of the
    // database found open to others private again) and brings the schema up to date.
    // Throws DatabaseError.
    explicit Database(const std::string& path, int busyTimeoutMs = 5000);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& path() const { return path_; }

    // Runs `work(Database&)` as one write transaction (BEGIN IMMEDIATE ... COMMIT), rolled back
    // when it throws. Returns what `work` returns. Not reentrant.
    template <class F>
    auto Transaction(F&& work) -> decltype(work(*this)) {
        std::lock_guard lock(mutex_);
        Begin();
        try {
            if constexpr (std::is_void_v<decltype(work(*this))>) {
                work(*this);
                Commit();
            } else {
                auto result = work(*this);
                Commit();
                return result;
            }
        } catch (...) {
            Rollback();
            throw;
        }
    }

    // A statement for the running transaction; prepared once per SQL text and reused.
    Statement Prepare(std::string_view sql);
    // Rows changed by the last statement.
    int64_t Changes() const;

    // Schema version this build writes.
    static constexpr int SchemaVersion = 2;

private:
    void Exec(const char* sql);
    void Close();
    void Begin();
    void Commit();
    void Rollback();
    void Migrate();
    [[noreturn]] void Fail(int code, std::string_view what) const;

    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace services::embedded
