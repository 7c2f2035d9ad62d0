#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/embedded/Database.h"

struct pg_conn;
struct pg_result;

namespace server {

class PostgresStatement;

// One libpq connection of a PostgresDatabase's pool, handed to the work of one transaction at a
// time. Statements are prepared on the server once per SQL text and connection; transactions are
// SERIALIZABLE. A connection found lost is reconnected when the next transaction begins.
class PostgresConnection : public services::embedded::Database {
public:
    // Connects with a libpq connection string. Throws DatabaseError (Unavailable), whose message
    // never holds the connection string.
    explicit PostgresConnection(const std::string& connectionString);
    ~PostgresConnection() override;

    services::embedded::Statement Prepare(std::string_view sql) override;
    int64_t Changes() const override { return changes_; }

    // Brings the schema up to the version this build writes, creating it on first start. Several
    // servers starting at once take turns on an advisory lock. Throws DatabaseError.
    void Migrate();

    // Runs a statement without parameters or rows outside the statement cache.
    void Exec(const char* sql);

    // Schema version this build writes.
    static constexpr int SchemaVersion = 3;

protected:
    Database& Acquire() override { return *this; }
    void Release(Database&) override {}
    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override;

private:
    friend class PostgresStatement;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    bool lost() const;
    void Reconnect();
    // Throws the DatabaseError for a failed result (which it frees) or a lost connection.
    [[noreturn]] void Fail(pg_result* result, std::string_view what);

    pg_conn* conn_ = nullptr;
    int64_t changes_ = 0;
    int nextStatementId_ = 0;
    std::unordered_map<std::string, std::unique_ptr<PostgresStatement>, TextHash, std::equal_to<>>
        statements_;
};

}  // namespace server
