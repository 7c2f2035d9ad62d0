#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "services/embedded/Database.h"

namespace server {

class PostgresConnection;

// The stores' database on a PostgreSQL server: a small pool of libpq connections, each running
// one SERIALIZABLE transaction at a time. Transactions that conflict with those of other threads
// or other servers are run again (Database::Transaction), so the stores' rules hold however many
// servers share the database. The schema is created on first start. Thread-safe.
class PostgresDatabase : public services::embedded::Database {
public:
    // Connects with a libpq connection string (which may hold a password: it is kept for
    // reconnecting but never logged or put in an error) and brings the schema up to date. At most
    // `poolSize` connections are open at once; a transaction waits for a free one.
    // Throws DatabaseError.
    explicit PostgresDatabase(std::string connectionString, int poolSize = 4);
    ~PostgresDatabase() override;

    // Statements run on the connection Transaction hands to its work; these throw DatabaseError.
    services::embedded::Statement Prepare(std::string_view sql) override;
    int64_t Changes() const override;

protected:
    Database& Acquire() override;
    void Release(Database& connection) override;
    // Transaction control belongs to the connections.
    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override {}

private:
    const std::string connectionString_;
    const size_t poolSize_;
    std::mutex mutex_;
    std::condition_variable released_;
    size_t open_ = 0;  // connections open or being opened
    std::vector<std::unique_ptr<PostgresConnection>> idle_;
};

}  // namespace server
