#include "services/embedded/SqliteDatabase.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "services/embedded/PrivateFiles.h"
#include "services/embedded/SecureRandom.h"

namespace services::embedded {

namespace {

// Version 1 of the schema. Times are seconds of the services clock; ids and codes are text.
// Secrets are stored only as hashes (session tokens, access codes) or Argon2id strings (passwords).
constexpr const char* SchemaV1 = R"sql(
CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    username TEXT UNIQUE,
    password_hash TEXT,
    player_name TEXT,
    banned INTEGER NOT NULL DEFAULT 0,
    created REAL NOT NULL
);
CREATE TABLE sessions (
    token_hash BLOB PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created REAL NOT NULL
);
CREATE INDEX sessions_by_player ON sessions(player_id);
CREATE TABLE identities (
    provider TEXT NOT NULL,
    external_id TEXT NOT NULL,
    player_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (provider, external_id)
);
CREATE INDEX identities_by_player ON identities(player_id);
CREATE TABLE access_codes (
    code_hash BLOB PRIMARY KEY,
    provider TEXT NOT NULL,
    external_id TEXT NOT NULL,
    expires REAL NOT NULL
);
CREATE TABLE lobbies (
    id TEXT PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    max_players INTEGER NOT NULL,
    is_private INTEGER NOT NULL,
    is_locked INTEGER NOT NULL,
    host_id TEXT NOT NULL,
    s1 TEXT,
    created REAL NOT NULL,
    last_updated REAL NOT NULL,
    last_heartbeat REAL NOT NULL
);
CREATE INDEX lobbies_by_heartbeat ON lobbies(last_heartbeat);
CREATE TABLE lobby_data (
    lobby_id TEXT NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    visibility INTEGER NOT NULL,
    indexed INTEGER NOT NULL,
    PRIMARY KEY (lobby_id, key)
);
CREATE TABLE lobby_players (
    lobby_id TEXT NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE,
    player_id TEXT NOT NULL,
    joined REAL NOT NULL,
    seq INTEGER NOT NULL,
    allocation_id TEXT NOT NULL DEFAULT '',
    connection_info TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (lobby_id, player_id)
);
CREATE INDEX lobby_players_by_player ON lobby_players(player_id);
CREATE TABLE allocations (
    id TEXT PRIMARY KEY,
    owner_id TEXT NOT NULL,
    host_allocation_id TEXT,
    join_code TEXT UNIQUE,
    max_connections INTEGER NOT NULL,
    address TEXT NOT NULL,
    port INTEGER NOT NULL,
    key BLOB NOT NULL,
    connection_data BLOB NOT NULL,
    created REAL NOT NULL
);
CREATE TABLE cloud_items (
    player_id TEXT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    written REAL NOT NULL,
    PRIMARY KEY (player_id, key)
);
)sql";

// Version 2: an allocation keeps only a hash of its key, which checks a key a client presents but
// is no key itself. Version-1 files held the keys themselves; HashRelayKeys converts them.
constexpr const char* SchemaV2 = "ALTER TABLE allocations RENAME COLUMN key TO key_hash";

// Version 3: failed sign-ins per username, which limit how fast passwords can be guessed.
constexpr const char* SchemaV3 = R"sql(
CREATE TABLE sign_in_failures (
    username TEXT NOT NULL,
    failed REAL NOT NULL
);
CREATE INDEX sign_in_failures_by_username ON sign_in_failures(username);
CREATE INDEX sign_in_failures_by_time ON sign_in_failures(failed);
)sql";

void HashRelayKeys(Database& db) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> keys;
    {
        Statement s = db.Prepare("SELECT id, key_hash FROM allocations");
        while (s.Step()) keys.emplace_back(s.Text(0), s.Blob(1));
    }
    for (const auto& [id, key] : keys) {
        auto hash = HashSecret(key);
        db.Prepare("UPDATE allocations SET key_hash = ?2 WHERE id = ?1").Bind(1, id).BindBlob(2, hash).Run();
    }
}

DatabaseError::Kind KindOf(int code) {
    switch (code & 0xff) {
        case SQLITE_CONSTRAINT:
            return DatabaseError::Kind::Constraint;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
            return DatabaseError::Kind::Unavailable;
        default:
            return DatabaseError::Kind::Other;
    }
}

void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) throw DatabaseError(KindOf(rc), sqlite3_errmsg(db));
}

}  // namespace

// A prepared statement of the connection. A cached one lives as long as the connection and is
// reset after each use; one prepared while its cached twin is in use deletes itself when released.
class SqliteStatement final : public StatementImpl {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, bool cached) : db_(db), stmt_(stmt), cached_(cached) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    bool inUse() const { return inUse_; }
    SqliteStatement* Use() {
        inUse_ = true;
        return this;
    }

    void BindText(int index, std::string_view text) override {
        Check(db_, sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT));
    }
    void BindInt(int index, int64_t value) override { Check(db_, sqlite3_bind_int64(stmt_, index, value)); }
    void BindReal(int index, double value) override { Check(db_, sqlite3_bind_double(stmt_, index, value)); }
    void BindBlob(int index, std::span<const uint8_t> bytes) override {
        // A zero-length blob is still a blob, not NULL.
        static constexpr uint8_t empty = 0;
        const void* data = bytes.empty() ? &empty : bytes.data();
        Check(db_, sqlite3_bind_blob(stmt_, index, data, int(bytes.size()), SQLITE_TRANSIENT));
    }
    void BindNull(int index) override { Check(db_, sqlite3_bind_null(stmt_, index)); }

    bool Step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DatabaseError(KindOf(rc), sqlite3_errmsg(db_));
    }

    int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) const override { return sqlite3_column_double(stmt_, column); }
    std::string Text(int column) const override {
        const unsigned char* text = sqlite3_column_text(stmt_, column);
        if (!text) return {};
        return std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(stmt_, column)));
    }
    std::vector<uint8_t> Blob(int column) const override {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
        int size = sqlite3_column_bytes(stmt_, column);
        if (!data || size <= 0) return {};
        return std::vector<uint8_t>(data, data + size);
    }
    bool IsNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

    void Release() override {
        if (!cached_) {
            delete this;
            return;
        }
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        inUse_ = false;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool cached_;
    bool inUse_ = false;
};

SqliteDatabase::SqliteDatabase(const std::string& path, int busyTimeoutMs) : path_(path) {
    // The file holds password and token hashes and players' saves: the user's alone. SQLite gives
    // the -wal and -shm files it creates the mode of the database file, so a private database
    // file keeps them private too; files left open to others by an older build are closed again.
    auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !PrivateFiles::EnsureFolder(folder.string()))
        throw DatabaseError(DatabaseError::Kind::Unavailable,
                            "cannot create the folder of the services database");
    if (!PrivateFiles::CreateOrMakePrivate(path))
        throw DatabaseError(DatabaseError::Kind::Unavailable, "cannot create the services database");
    for (const char* suffix : {"-wal", "-shm"}) PrivateFiles::MakePrivate(path + suffix);

    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(KindOf(rc), "cannot open the services database: " + message);
    }
    try {
        sqlite3_extended_result_codes(db_, 0);
        Check(db_, sqlite3_busy_timeout(db_, busyTimeoutMs));
        // WAL lets readers and one writer of other processes work side by side; NORMAL sync is
        // durable across application crashes, which is what a client needs.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
        Migrate();
    } catch (...) {
        Close();
        throw;
    }
}

SqliteDatabase::~SqliteDatabase() {
    Close();
}

void SqliteDatabase::Close() {
    // Every statement must be finalised first, or the connection stays open.
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
}

void SqliteDatabase::Fail(int code, std::string_view what) const {
    throw DatabaseError(KindOf(code), std::string(what) + ": " + sqlite3_errmsg(db_));
}

void SqliteDatabase::Exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "database statement failed");
}

Database& SqliteDatabase::Acquire() {
    mutex_.lock();
    return *this;
}

void SqliteDatabase::Release(Database&) {
    mutex_.unlock();
}

void SqliteDatabase::Begin() {
    Exec("BEGIN IMMEDIATE");
}

void SqliteDatabase::Commit() {
    Exec("COMMIT");
}

void SqliteDatabase::Rollback() noexcept {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDatabase::Migrate() {
    std::lock_guard lock(mutex_);
    // Serialised against other processes by the write lock, so only one of them creates the schema.
    Begin();
    try {
        int version = 0;
        {
            Statement s = Prepare("PRAGMA user_version");
            if (s.Step()) version = int(s.Int(0));
        }
        if (version > SchemaVersion)
            throw DatabaseError(DatabaseError::Kind::Other,
                                "the services database was written by a newer version");
        if (version < 1) Exec(SchemaV1);
        if (version < 2) {
            Exec(SchemaV2);
            HashRelayKeys(*this);
        }
        if (version < 3) Exec(SchemaV3);
        if (version < SchemaVersion) Exec(("PRAGMA user_version=" + std::to_string(SchemaVersion)).c_str());
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

Statement SqliteDatabase::Prepare(std::string_view sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end() && !it->second->inUse()) return Statement(it->second->Use());
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "cannot prepare a database statement");
    if (it == statements_.end()) {
        auto cached = std::make_unique<SqliteStatement>(db_, stmt, true);
        SqliteStatement* statement = cached.get();
        statements_.emplace(std::string(sql), std::move(cached));
        return Statement(statement->Use());
    }
    // The cached one is in use further up the stack: this copy lives only as long as its Statement.
    return Statement((new SqliteStatement(db_, stmt, false))->Use());
}

int64_t SqliteDatabase::Changes() const {
    return sqlite3_changes64(db_);
}

}  // namespace services::embedded
