#include "server/PostgresConnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace server {

using services::embedded::DatabaseError;
using services::embedded::Statement;
using services::embedded::StatementImpl;

namespace {

// The tables of the stores in PostgreSQL types. Times are seconds of the server's clock; ids and
// codes are text. Secrets are stored only as hashes (session tokens, access codes, relay keys) or
// Argon2id strings (passwords). Text compares and sorts byte by byte ("C"), whatever the
// database's locale, as the embedded database does.
constexpr const char* Schema = R"sql(
CREATE TABLE accounts (
    id TEXT COLLATE "C" PRIMARY KEY,
    username TEXT COLLATE "C" UNIQUE,
    password_hash TEXT,
    player_name TEXT COLLATE "C",
    banned BIGINT NOT NULL DEFAULT 0,
    created DOUBLE PRECISION NOT NULL
);
CREATE TABLE sessions (
    token_hash BYTEA PRIMARY KEY,
    player_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created DOUBLE PRECISION NOT NULL
);
CREATE INDEX sessions_by_player ON sessions(player_id);
CREATE TABLE identities (
    provider TEXT COLLATE "C" NOT NULL,
    external_id TEXT COLLATE "C" NOT NULL,
    player_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    PRIMARY KEY (provider, external_id)
);
CREATE INDEX identities_by_player ON identities(player_id);
CREATE TABLE access_codes (
    code_hash BYTEA PRIMARY KEY,
    provider TEXT COLLATE "C" NOT NULL,
    external_id TEXT COLLATE "C" NOT NULL,
    expires DOUBLE PRECISION NOT NULL
);
CREATE TABLE lobbies (
    id TEXT COLLATE "C" PRIMARY KEY,
    code TEXT COLLATE "C" NOT NULL UNIQUE,
    name TEXT COLLATE "C" NOT NULL,
    max_players BIGINT NOT NULL,
    is_private BIGINT NOT NULL,
    is_locked BIGINT NOT NULL,
    host_id TEXT COLLATE "C" NOT NULL,
    s1 TEXT COLLATE "C",
    created DOUBLE PRECISION NOT NULL,
    last_updated DOUBLE PRECISION NOT NULL,
    last_heartbeat DOUBLE PRECISION NOT NULL
);
CREATE INDEX lobbies_by_heartbeat ON lobbies(last_heartbeat);
CREATE TABLE lobby_data (
    lobby_id TEXT COLLATE "C" NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE,
    key TEXT COLLATE "C" NOT NULL,
    value TEXT COLLATE "C" NOT NULL,
    visibility BIGINT NOT NULL,
    indexed BIGINT NOT NULL,
    PRIMARY KEY (lobby_id, key)
);
CREATE TABLE lobby_players (
    lobby_id TEXT COLLATE "C" NOT NULL REFERENCES lobbies(id) ON DELETE CASCADE,
    player_id TEXT COLLATE "C" NOT NULL,
    joined DOUBLE PRECISION NOT NULL,
    seq BIGINT NOT NULL,
    allocation_id TEXT COLLATE "C" NOT NULL DEFAULT '',
    connection_info TEXT COLLATE "C" NOT NULL DEFAULT '',
    PRIMARY KEY (lobby_id, player_id)
);
CREATE INDEX lobby_players_by_player ON lobby_players(player_id);
CREATE TABLE allocations (
    id TEXT COLLATE "C" PRIMARY KEY,
    owner_id TEXT COLLATE "C" NOT NULL,
    host_allocation_id TEXT COLLATE "C",
    join_code TEXT COLLATE "C" UNIQUE,
    max_connections BIGINT NOT NULL,
    address TEXT COLLATE "C" NOT NULL,
    port BIGINT NOT NULL,
    key_hash BYTEA NOT NULL,
    connection_data BYTEA NOT NULL,
    created DOUBLE PRECISION NOT NULL
);
CREATE TABLE cloud_items (
    player_id TEXT COLLATE "C" NOT NULL,
    key TEXT COLLATE "C" NOT NULL,
    value TEXT COLLATE "C" NOT NULL,
    written DOUBLE PRECISION NOT NULL,
    PRIMARY KEY (player_id, key)
);
CREATE TABLE sign_in_failures (
    username TEXT COLLATE "C" NOT NULL,
    failed DOUBLE PRECISION NOT NULL
);
CREATE INDEX sign_in_failures_by_username ON sign_in_failures(username);
CREATE INDEX sign_in_failures_by_time ON sign_in_failures(failed);
)sql";

// The advisory lock servers take turns on while they bring the schema up to date.
constexpr const char* SchemaLock = "SELECT pg_advisory_xact_lock(7061726479)";

DatabaseError::Kind KindOf(const char* sqlState) {
    const std::string_view state = sqlState ? sqlState : "";
    if (state == "40001" || state == "40P01") return DatabaseError::Kind::Serialization;
    if (state.starts_with("23")) return DatabaseError::Kind::Constraint;
    // Connection failures, too many connections or no resources, a server shutting down.
    if (state.starts_with("08") || state.starts_with("53") || state.starts_with("57P"))
        return DatabaseError::Kind::Unavailable;
    return DatabaseError::Kind::Other;
}

// The SQL with ?N parameters written $N, as the server reads them; `count` is the highest N.
// Quoted strings, quoted names and comments are kept as they are.
std::string RewriteParameters(std::string_view sql, int& count) {
    std::string out;
    out.reserve(sql.size());
    count = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const size_t end = sql.find(c, i + 1);  // a doubled quote reads as two quoted parts
            const size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            const size_t stop = end == std::string_view::npos ? sql.size() : end;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            const size_t stop = end == std::string_view::npos ? sql.size() : end + 2;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            int number = 0;
            auto [end, ec] = std::from_chars(sql.data() + i + 1, sql.data() + sql.size(), number);
            out += '$';
            out.append(sql.data() + i + 1, end);
            if (ec == std::errc() && number > count) count = number;
            i = size_t(end - sql.data()) - 1;
        } else {
            out += c;
        }
    }
    return out;
}

void IgnoreNotice(void*, const char*) {}

}  // namespace

// A statement prepared on the server under a name of its connection. Parameters go as text (blobs as
// binary BYTEA), rows come back as text; the whole result is fetched when the statement first steps.
class PostgresStatement final : public StatementImpl {
public:
    PostgresStatement(PostgresConnection& connection, std::string name, int parameterCount, bool cached)
        : connection_(connection),
          name_(std::move(name)),
          cached_(cached),
          values_(size_t(parameterCount)),
          kinds_(size_t(parameterCount), Kind::Null),
          pointers_(size_t(parameterCount)),
          lengths_(size_t(parameterCount)),
          formats_(size_t(parameterCount)) {}
    ~PostgresStatement() override { PQclear(result_); }

    const std::string& name() const { return name_; }
    int parameterCount() const { return int(values_.size()); }
    bool inUse() const { return inUse_; }
    PostgresStatement* Use() {
        inUse_ = true;
        return this;
    }

    void BindText(int index, std::string_view text) override { Set(index, Kind::Text).assign(text); }
    void BindInt(int index, int64_t value) override { SetNumber(index, value); }
    void BindReal(int index, double value) override { SetNumber(index, value); }  // shortest exact form
    void BindBlob(int index, std::span<const uint8_t> bytes) override {
        Set(index, Kind::Binary).assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void BindNull(int index) override { Set(index, Kind::Null).clear(); }

    bool Step() override {
        if (!result_) Execute();
        return ++row_ < PQntuples(result_);
    }

    int64_t Int(int column) const override {
        const char* text = Value(column);
        int64_t value = 0;
        auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
        if (ec == std::errc() && *end == '\0') return value;
        // A number with a fraction reads as its integer part and NULL as 0, as on the embedded
        // database; one out of range (or no number) as 0.
        const double real = Real(column);
        return real > -9.2e18 && real < 9.2e18 ? int64_t(real) : 0;
    }
    double Real(int column) const override {
        const char* text = Value(column);
        double value = 0;
        std::from_chars(text, text + std::strlen(text), value);
        return value;
    }
    std::string Text(int column) const override { return Value(column); }
    std::vector<uint8_t> Blob(int column) const override {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(Value(column)), &size);
        if (!bytes) throw DatabaseError(DatabaseError::Kind::Other, "the database answered unreadable bytes");
        std::vector<uint8_t> out(bytes, bytes + size);
        PQfreemem(bytes);
        return out;
    }
    bool IsNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }

    void Release() override {
        if (!cached_) {
            delete this;
            return;
        }
        PQclear(result_);
        result_ = nullptr;
        row_ = -1;
        for (auto& kind : kinds_) kind = Kind::Null;
        inUse_ = false;
    }

private:
    enum class Kind : uint8_t { Null, Text, Binary };

    std::string& Set(int index, Kind kind) {
        if (index < 1 || index > parameterCount())
            throw DatabaseError(DatabaseError::Kind::Other, "a statement parameter index is out of range");
        kinds_[size_t(index - 1)] = kind;
        return values_[size_t(index - 1)];
    }
    template <class T>
    void SetNumber(int index, T value) {
        char digits[32];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        Set(index, Kind::Text).assign(digits, end);
    }

    const char* Value(int column) const {
        if (!result_ || row_ < 0 || row_ >= PQntuples(result_) || column < 0 || column >= PQnfields(result_))
            throw DatabaseError(DatabaseError::Kind::Other, "a statement column was read without a row");
        return PQgetvalue(result_, row_, column);
    }

    void Execute() {
        for (size_t i = 0; i < values_.size(); ++i) {
            pointers_[i] = kinds_[i] == Kind::Null ? nullptr : values_[i].data();
            lengths_[i] = int(values_[i].size());
            formats_[i] = kinds_[i] == Kind::Binary ? 1 : 0;
        }
        PGresult* result = PQexecPrepared(connection_.conn_, name_.c_str(), parameterCount(),
                                          pointers_.data(), lengths_.data(), formats_.data(), 0);
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            connection_.Fail(result, "a database statement failed");
        const char* changed = PQcmdTuples(result);
        connection_.changes_ = *changed ? std::strtoll(changed, nullptr, 10) : 0;
        result_ = result;
        row_ = -1;
    }

    PostgresConnection& connection_;
    std::string name_;
    bool cached_;
    bool inUse_ = false;
    std::vector<std::string> values_;
    std::vector<Kind> kinds_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    PGresult* result_ = nullptr;
    int row_ = -1;
};

PostgresConnection::PostgresConnection(const std::string& connectionString) {
    // A malformed string is refused before libpq reports on it, since its report quotes the string.
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &parseError);
    if (!options) {
        PQfreemem(parseError);
        throw DatabaseError(DatabaseError::Kind::Unavailable,
                            "the services database's connection string is not valid");
    }
    PQconninfoFree(options);

    // Text crosses as UTF-8 whatever the database's encoding.
    const char* keywords[] = {"dbname", "client_encoding", nullptr};
    const char* values[] = {connectionString.c_str(), "UTF8", nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_)
        throw DatabaseError(DatabaseError::Kind::Unavailable, "cannot connect to the services database");
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    try {
        if (PQstatus(conn_) != CONNECTION_OK) Fail(nullptr, "cannot connect to the services database");
        // Doubles come back in a form that reads back to the same value.
        Exec("SET extra_float_digits = 3");
    } catch (...) {
        PQfinish(conn_);
        throw;
    }
}

PostgresConnection::~PostgresConnection() {
    statements_.clear();
    PQfinish(conn_);
}

bool PostgresConnection::lost() const {
    return PQstatus(conn_) != CONNECTION_OK;
}

void PostgresConnection::Fail(PGresult* result, std::string_view what) {
    // The primary message only: the detail of a refused row quotes the row's values.
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message(primary ? primary : PQerrorMessage(conn_));
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    const DatabaseError::Kind kind =
        lost() ? DatabaseError::Kind::Unavailable
               : KindOf(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
    PQclear(result);
    throw DatabaseError(kind, std::string(what) + ": " + message);
}

void PostgresConnection::Exec(const char* sql) {
    PGresult* result = PQexec(conn_, sql);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result, "a database statement failed");
    PQclear(result);
}

void PostgresConnection::Reconnect() {
    // The server forgets a connection's prepared statements with it.
    statements_.clear();
    PQreset(conn_);
    if (lost()) Fail(nullptr, "cannot reach the services database");
    Exec("SET extra_float_digits = 3");
}

void PostgresConnection::Begin() {
    if (lost()) Reconnect();
    constexpr const char* begin = "BEGIN ISOLATION LEVEL SERIALIZABLE";
    PGresult* result = PQexec(conn_, begin);
    if (PQresultStatus(result) == PGRES_COMMAND_OK) {
        PQclear(result);
        return;
    }
    if (!lost()) Fail(result, "cannot begin a database transaction");
    // Lost since its last transaction (the server restarted, say): nothing has run yet, so the
    // transaction can begin on a new connection.
    PQclear(result);
    Reconnect();
    Exec(begin);
}

void PostgresConnection::Commit() {
    PGresult* result = PQexec(conn_, "COMMIT");
    if (PQresultStatus(result) != PGRES_COMMAND_OK) Fail(result, "cannot commit a database transaction");
    // A transaction that failed earlier answers COMMIT with a rollback.
    const bool committed = std::strcmp(PQcmdStatus(result), "COMMIT") == 0;
    PQclear(result);
    if (!committed)
        throw DatabaseError(DatabaseError::Kind::Other, "the database rolled the transaction back");
}

void PostgresConnection::Rollback() noexcept {
    if (lost() || PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    PQclear(PQexec(conn_, "ROLLBACK"));
}

Statement PostgresConnection::Prepare(std::string_view sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        PostgresStatement& cached = *it->second;
        if (!cached.inUse()) return Statement(cached.Use());
        // In use further up the stack: a second handle on the same server statement, for as long
        // as its Statement lives.
        return Statement(
            (new PostgresStatement(*this, cached.name(), cached.parameterCount(), false))->Use());
    }
    int count = 0;
    const std::string text = RewriteParameters(sql, count);
    std::string name = "s" + std::to_string(nextStatementId_++);
    PGresult* result = PQprepare(conn_, name.c_str(), text.c_str(), count, nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) Fail(result, "cannot prepare a database statement");
    PQclear(result);
    auto statement = std::make_unique<PostgresStatement>(*this, std::move(name), count, true);
    PostgresStatement* cached = statement.get();
    statements_.emplace(std::string(sql), std::move(statement));
    return Statement(cached->Use());
}

void PostgresConnection::Migrate() {
    // Read committed, so that each step sees what a server that held the lock before committed.
    Exec("BEGIN");
    try {
        Exec(SchemaLock);
        Exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
        int64_t version = 0;
        {
            Statement s = Prepare("SELECT MAX(version) FROM schema_version");
            if (s.Step() && !s.IsNull(0)) version = s.Int(0);
        }
        if (version > SchemaVersion)
            throw DatabaseError(DatabaseError::Kind::Other,
                                "the services database was written by a newer version");
        // The first schema of this back end is the embedded one's current version.
        if (version < 1) Exec(Schema);
        if (version < SchemaVersion) {
            Exec("DELETE FROM schema_version");
            Prepare("INSERT INTO schema_version (version) VALUES (?1)").Bind(1, SchemaVersion).Run();
        }
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

}  // namespace server
