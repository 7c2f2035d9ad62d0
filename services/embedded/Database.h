#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "services/backend/ServicesBackend.h"

namespace services::embedded {

// A failure of the database itself (cannot open or reach it, busy for longer than the timeout,
// disk full, constraint broken, a transaction that lost a race with another). The services turn it
// into their own "service unavailable" exceptions. Its message never holds a secret.
class DatabaseError : public backend::BackendUnavailable {
public:
    enum class Kind {
        Unavailable,    // cannot open or reach the database, or it stayed busy past the timeout
        Constraint,     // a unique, foreign-key or other constraint refused the change
        Serialization,  // the transaction conflicted with a concurrent one; running it again may work
        Other,
    };

    DatabaseError(Kind kind, const std::string& message)
        : backend::BackendUnavailable(message), kind_(kind) {}
    Kind kind() const { return kind_; }
    bool IsConstraint() const { return kind_ == Kind::Constraint; }

private:
    Kind kind_;
};

// What a Statement runs on: one prepared statement of one database connection.
class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual void BindText(int index, std::string_view text) = 0;
    virtual void BindInt(int index, int64_t value) = 0;
    virtual void BindReal(int index, double value) = 0;
    virtual void BindBlob(int index, std::span<const uint8_t> bytes) = 0;
    virtual void BindNull(int index) = 0;
    virtual bool Step() = 0;
    virtual int64_t Int(int column) const = 0;
    virtual double Real(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::vector<uint8_t> Blob(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
    // The Statement is done with it: a cached statement is reset for its next use, an uncached
    // one deletes itself.
    virtual void Release() = 0;
};

// One prepared statement of a Database, used inside Database::Transaction. Values are always
// bound as parameters (1-based indexes, written ?1, ?2, ... in the SQL); SQL text never carries
// caller data. Columns are 0-based. Throws DatabaseError on failure.
class Statement {
public:
    explicit Statement(StatementImpl* impl) : impl_(impl) {}
    ~Statement() {
        if (impl_) impl_->Release();
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}
    Statement& operator=(Statement&&) = delete;

    Statement& Bind(int index, std::string_view text) {
        impl_->BindText(index, text);
        return *this;
    }
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, int64_t value) {
        impl_->BindInt(index, value);
        return *this;
    }
    Statement& Bind(int index, int value) { return Bind(index, int64_t(value)); }
    Statement& Bind(int index, bool value) { return Bind(index, int64_t(value ? 1 : 0)); }
    Statement& Bind(int index, double value) {
        impl_->BindReal(index, value);
        return *this;
    }
    Statement& BindBlob(int index, std::span<const uint8_t> bytes) {
        impl_->BindBlob(index, bytes);
        return *this;
    }
    Statement& BindNull(int index) {
        impl_->BindNull(index);
        return *this;
    }

    // Advances to the next row: true while there is one.
    bool Step() { return impl_->Step(); }
    // Runs a statement that returns no rows.
    void Run() {
        while (Step()) {
        }
    }

    int64_t Int(int column) const { return impl_->Int(column); }
    double Real(int column) const { return impl_->Real(column); }
    std::string Text(int column) const { return impl_->Text(column); }
    std::vector<uint8_t> Blob(int column) const { return impl_->Blob(column); }
    bool IsNull(int column) const { return impl_->IsNull(column); }

private:
    StatementImpl* impl_;
};

// The stores' SQL database: the embedded one (SqliteDatabase, one file) or a server's. SQL is
// written so that it runs on every implementation: standard SQL, explicit CASTs where a parameter's
// type cannot be inferred, ?N parameters. Thread-safe: each transaction runs on a connection of its
// own (or waits for one).
class Database {
public:
    virtual ~Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // How often Transaction runs `work` when the database keeps reporting a conflict with a
    // concurrent transaction.
    static constexpr int MaxAttempts = 20;

    // Runs `work(Database& connection)` as one transaction on a connection of this database
    // (BEGIN ... COMMIT), rolled back when it throws. A transaction that conflicts with a
    // concurrent one is rolled back and `work` runs again, so `work` must only touch the
    // database through `connection` and keep no effect of a failed attempt. Returns what `work`
    // returns. Not reentrant.
    template <class F>
    auto Transaction(F&& work) -> std::invoke_result_t<F&, Database&> {
        for (int attempt = 1;; ++attempt) {
            {
                Lease lease(*this);
                Database& connection = lease.connection();
                try {
                    connection.Begin();
                    if constexpr (std::is_void_v<std::invoke_result_t<F&, Database&>>) {
                        work(connection);
                        connection.Commit();
                        return;
                    } else {
                        auto result = work(connection);
                        connection.Commit();
                        return result;
                    }
                } catch (const DatabaseError& e) {
                    connection.Rollback();
                    if (e.kind() != DatabaseError::Kind::Serialization || attempt >= MaxAttempts) throw;
                } catch (...) {
                    connection.Rollback();
                    throw;
                }
            }
            // The connection is free for others while this attempt waits.
            BackOff(attempt);
        }
    }

    // A statement for the running transaction of this connection; prepared once per SQL text and
    // reused. Only valid on the connection Transaction hands to its work.
    virtual Statement Prepare(std::string_view sql) = 0;
    // Rows changed by the last statement of this connection.
    virtual int64_t Changes() const = 0;

protected:
    Database() = default;

    // A connection for one transaction, held until Release: this object itself (under a lock) or
    // one of a pool. Throws DatabaseError when none can be had.
    virtual Database& Acquire() = 0;
    virtual void Release(Database& connection) = 0;
    // Transaction control of a connection. Rollback never throws and does nothing without an open
    // transaction.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;

private:
    class Lease {
    public:
        explicit Lease(Database& db) : db_(db), connection_(db.Acquire()) {}
        ~Lease() { db_.Release(connection_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database& connection() { return connection_; }

    private:
        Database& db_;
        Database& connection_;
    };

    // Waits a short, random while before another attempt, so that conflicting transactions do not
    // collide again in step.
    static void BackOff(int attempt);
};

}  // namespace services::embedded
