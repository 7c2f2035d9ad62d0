/*
 * Hands pooled connections to transactions: Acquire takes an idle connection or opens one while
 * there is room, and otherwise waits until Release returns one. The mutex guards the idle list and
 * the count of open connections. A connection in use belongs to neither, so each Acquire has to be
 * paired with a Release.
 */
#include "server/PostgresDatabase.h"

#include <utility>

#include "server/PostgresConnection.h"

namespace server {

using services::embedded::Database;
using services::embedded::DatabaseError;

PostgresDatabase::PostgresDatabase(std::string connectionString, int poolSize)
    : connectionString_(std::move(connectionString)), poolSize_(size_t(poolSize < 1 ? 1 : poolSize)) {
    // A bad connection string or a failed migration throws here, before the pool can be used.
    auto first = std::make_unique<PostgresConnection>(connectionString_);
    first->Migrate();
    open_ = 1;
    idle_.push_back(std::move(first));
}

PostgresDatabase::~PostgresDatabase() = default;

Database& PostgresDatabase::Acquire() {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return !idle_.empty() || open_ < poolSize_; });
    if (!idle_.empty()) {
        PostgresConnection* connection = idle_.back().release();
        idle_.pop_back();
        return *connection;
    }
    // Connecting takes a round trip or more: the slot is taken, the lock is not held.
    ++open_;
    lock.unlock();
    try {
        return *new PostgresConnection(connectionString_);
    } catch (...) {
        lock.lock();
        // Without giving the slot back, each failed attempt would shrink the pool for good. The
        // waiter woken next may try to connect itself.
        --open_;
        released_.notify_one();
        throw;
    }
}

void PostgresDatabase::Release(Database& connection) {
    {
        std::lock_guard lock(mutex_);
        // open_ stays as it is, since an idle connection still fills its slot.
        idle_.emplace_back(static_cast<PostgresConnection*>(&connection));
    }
    released_.notify_one();
}

services::embedded::Statement PostgresDatabase::Prepare(std::string_view) {
    throw DatabaseError(DatabaseError::Kind::Other, "a statement needs a transaction's connection");
}

int64_t PostgresDatabase::Changes() const {
    throw DatabaseError(DatabaseError::Kind::Other, "a statement needs a transaction's connection");
}

void PostgresDatabase::Begin() {
    throw DatabaseError(DatabaseError::Kind::Other, "a transaction begins on a connection");
}

void PostgresDatabase::Commit() {
    throw DatabaseError(DatabaseError::Kind::Other, "a transaction commits on a connection");
}

}  // namespace server
