/*
 * Keeps lobbies, their players and their data in SQL tables and enforces who may see or change
 * them. A public call first checks its plain arguments where it can, then opens a transaction in
 * which Begin identifies the player and removes expired lobbies; only after that are permissions
 * checked and rows changed. Calls that return a lobby build it with Read at the end of the same
 * transaction, so the answer includes their own changes. The three ways of joining differ in how
 * they find the lobby and then share Join.
 */
#include "services/embedded/LobbyStore.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "services/Exceptions.h"
#include "services/embedded/AccountStore.h"
#include "services/embedded/Database.h"
#include "services/embedded/SecureRandom.h"
#include "services/embedded/StoredText.h"

namespace services::embedded {

namespace {

using Reason = LobbyExceptionReason;

// Being noreturn lets the enum switches below end in a Throw without a return value after it.
[[noreturn]] void Throw(Reason reason, const std::string& message) {
    throw LobbyServiceException(reason, message);
}

void CheckText(const std::string& text) {
    if (!IsStorableText(text)) Throw(Reason::BadRequest, "Lobby texts must be UTF-8 without NUL characters.");
}

// Checks one caller's set of items on its own, before the database is used. Items already stored
// are not known here, so WriteData counts again after merging. Lengths are in bytes: a two-byte
// UTF-8 letter uses two of the 64 allowed for a key.
void CheckData(const std::map<std::string, DataObject>& data) {
    if (data.size() > LobbyStore::MaxDataItems)
        Throw(Reason::BadRequest, "A lobby holds at most 20 data items.");
    for (const auto& [key, item] : data) {
        if (key.empty() || key.size() > LobbyStore::MaxKeyLength)
            Throw(Reason::BadRequest, "A lobby data key has 1 to 64 characters.");
        if (item.value.size() > LobbyStore::MaxValueLength)
            Throw(Reason::BadRequest, "A lobby data value has at most 2048 characters.");
        CheckText(key);
        CheckText(item.value);
        // An index is searchable by anyone, so only public items may be indexed.
        if (item.index != DataIndex::None && item.visibility != DataVisibility::Public)
            Throw(Reason::BadRequest, "Only public lobby data can be indexed.");
    }
}

// SQL for a filterable field (fixed text chosen from the enumeration, never caller input).
const char* FieldSql(QueryField field) {
    // The fragments rely on the alias l for lobbies, which FindLobbies sets up. Free slots are
    // computed from the player rows: a lobby for 8 with 3 players gives 5.
    switch (field) {
        case QueryField::AvailableSlots:
            return "(l.max_players - (SELECT COUNT(*) FROM lobby_players p WHERE p.lobby_id = l.id))";
        case QueryField::MaxPlayers:
            return "l.max_players";
        case QueryField::Name:
            return "l.name";
        case QueryField::Created:
            return "l.created";
        case QueryField::LastUpdated:
            return "l.last_updated";
        case QueryField::StringIndex1:
            return "l.s1";
    }
    // Reached when the enum holds a value outside its named ones, for example after a cast from an
    // integer.
    Throw(Reason::BadRequest, "Unknown query field.");
}

// Decides both the CAST in the SQL text and the use of ParseNumber when binding, so a new text
// field must be added here to be compared as text.
bool IsNumeric(QueryField field) {
    return field != QueryField::Name && field != QueryField::StringIndex1;
}

const char* OpSql(QueryOp op) {
    switch (op) {
        case QueryOp::Equal:
            return " = ";
        case QueryOp::NotEqual:
            return " <> ";
        case QueryOp::Less:
            return " < ";
        case QueryOp::LessOrEqual:
            return " <= ";
        case QueryOp::Greater:
            return " > ";
        case QueryOp::GreaterOrEqual:
            return " >= ";
    }
    Throw(Reason::BadRequest, "Unknown query operator.");
}

// Accepts the text only if all of it is one number, whatever the locale. "0.5" gives 0.5, while
// "12abc" stops early at the "a" and is refused, as are " 5", "+5" and a number too large for a
// double.
double ParseNumber(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        Throw(Reason::BadRequest, "A numeric filter needs a number.");
    return value;
}

}  // namespace

// Must run first inside the transaction: later steps take the returned player id as the caller's
// identity and count on expired lobbies being gone already.
std::string LobbyStore::Begin(Database& db, const std::string& token, double now,
                              const std::string* onlyLobby) {
    std::string player = AccountStore::PlayerForSession(db, token);
    if (player.empty()) Throw(Reason::Unauthorized, "Sign in before using lobbies.");
    // The limit itself counts as expired. If the timeout were 30, then at now = 100 a last
    // heartbeat of 70 is removed and one of 71 stays.
    const double expired = now - LobbyService::LobbyHeartbeatTimeout;
    if (onlyLobby)
        db.Prepare("DELETE FROM lobbies WHERE id = ?2 AND last_heartbeat <= ?1")
            .Bind(1, expired)
            .Bind(2, *onlyLobby)
            .Run();
    else
        db.Prepare("DELETE FROM lobbies WHERE last_heartbeat <= ?1").Bind(1, expired).Run();
    return player;
}

// Reads just the fields needed for permission and capacity checks. A missing lobby gives false and
// leaves `out` untouched, which lets JoinById treat it like a hidden one; RequireLobby throws
// instead.
bool LobbyStore::LoadHeader(Database& db, const std::string& lobbyId, Header& out) {
    Statement s = db.Prepare("SELECT host_id, max_players, is_private, is_locked FROM lobbies WHERE id = ?1");
    s.Bind(1, lobbyId);
    if (!s.Step()) return false;
    out.hostId = s.Text(0);
    out.maxPlayers = int(s.Int(1));
    out.isPrivate = s.Int(2) != 0;
    out.isLocked = s.Int(3) != 0;
    return true;
}

LobbyStore::Header LobbyStore::RequireLobby(Database& db, const std::string& lobbyId) {
    Header header;
    if (!LoadHeader(db, lobbyId, header)) Throw(Reason::LobbyNotFound, "The lobby does not exist.");
    return header;
}

bool LobbyStore::IsMember(Database& db, const std::string& lobbyId, const std::string& playerId) {
    Statement s = db.Prepare("SELECT 1 FROM lobby_players WHERE lobby_id = ?1 AND player_id = ?2");
    s.Bind(1, lobbyId).Bind(2, playerId);
    return s.Step();
}

// COUNT gives one row even when nothing matches, so the result of Step needs no check and an
// unknown lobby counts as 0 players.
int LobbyStore::PlayerCount(Database& db, const std::string& lobbyId) {
    Statement s = db.Prepare("SELECT COUNT(*) FROM lobby_players WHERE lobby_id = ?1");
    s.Bind(1, lobbyId);
    s.Step();
    return int(s.Int(0));
}

// Builds the caller's view of a lobby. With asMember false, the lobby code, the players'
// allocation ids and connection info, and data above Public visibility are left out, so callers
// must settle membership before passing true.
Lobby LobbyStore::Read(Database& db, const std::string& lobbyId, bool asMember) {
    Lobby lobby;
    {
        Statement s = db.Prepare(
            "SELECT id, code, name, host_id, max_players, is_private, is_locked, created, last_updated "
            "FROM lobbies WHERE id = ?1");
        s.Bind(1, lobbyId);
        if (!s.Step()) Throw(Reason::LobbyNotFound, "The lobby does not exist.");
        lobby.id = s.Text(0);
        if (asMember) lobby.lobbyCode = s.Text(1);
        lobby.name = s.Text(2);
        lobby.hostId = s.Text(3);
        lobby.maxPlayers = int(s.Int(4));
        lobby.isPrivate = s.Int(5) != 0;
        lobby.isLocked = s.Int(6) != 0;
        lobby.created = s.Real(7);
        lobby.lastUpdated = s.Real(8);
    }
    {
        // Ordering by seq lists the players in the order they joined.
        Statement s = db.Prepare(
            "SELECT player_id, allocation_id, connection_info, joined FROM lobby_players "
            "WHERE lobby_id = ?1 ORDER BY seq");
        s.Bind(1, lobbyId);
        while (s.Step()) {
            LobbyPlayer player;
            player.id = s.Text(0);
            if (asMember) {
                player.allocationId = s.Text(1);
                player.connectionInfo = s.Text(2);
            }
            player.joined = s.Real(3);
            lobby.players.push_back(std::move(player));
        }
    }
    {
        // The comparison depends on the numeric order of DataVisibility: widening access means a
        // higher bound. The bound is at most Member, so an item with a higher value is not
        // returned even to the host.
        Statement s = db.Prepare(
            "SELECT key, value, visibility, indexed FROM lobby_data WHERE lobby_id = ?1 AND visibility <= "
            "?2");
        s.Bind(1, lobbyId).Bind(2, asMember ? int(DataVisibility::Member) : int(DataVisibility::Public));
        while (s.Step()) {
            DataObject item;
            item.value = s.Text(1);
            item.visibility = static_cast<DataVisibility>(s.Int(2));
            item.index = static_cast<DataIndex>(s.Int(3));
            lobby.data.emplace(s.Text(0), std::move(item));
        }
    }
    // Clamped so that a lobby holding more players than its maximum reports 0 rather than a
    // negative number.
    lobby.availableSlots = std::max(0, lobby.maxPlayers - int(lobby.players.size()));
    return lobby;
}

// Merges items into the stored ones: a known key is overwritten, a new one is added, and keys not
// mentioned stay. Callers run CheckData first and hold the transaction, since the total is only
// checked after the rows are written.
void LobbyStore::WriteData(Database& db, const std::string& lobbyId,
                           const std::map<std::string, DataObject>& data) {
    for (const auto& [key, item] : data) {
        db.Prepare(
              "INSERT INTO lobby_data (lobby_id, key, value, visibility, indexed) VALUES (?1, ?2, ?3, ?4, "
              "?5) "
              "ON CONFLICT (lobby_id, key) DO UPDATE SET value = excluded.value, "
              "visibility = excluded.visibility, indexed = excluded.indexed")
            .Bind(1, lobbyId)
            .Bind(2, key)
            .Bind(3, item.value)
            .Bind(4, int(item.visibility))
            .Bind(5, int(item.index))
            .Run();
    }
    // With nothing written, neither the item count nor the searchable column can have changed.
    if (data.empty()) return;
    {
        // Counts the merged set. With 15 items stored, an update of 10 that shares 3 keys passes
        // CheckData but leaves 22, which is refused here.
        Statement s = db.Prepare("SELECT COUNT(*) FROM lobby_data WHERE lobby_id = ?1");
        s.Bind(1, lobbyId);
        s.Step();
        if (size_t(s.Int(0)) > MaxDataItems)
            Throw(Reason::BadRequest, "A lobby holds at most 20 data items.");
    }
    // The searchable column mirrors the indexed item.
    db.Prepare(
          "UPDATE lobbies SET s1 = (SELECT value FROM lobby_data WHERE lobby_id = ?1 AND indexed = ?2 "
          "ORDER BY key LIMIT 1) WHERE id = ?1")
        .Bind(1, lobbyId)
        .Bind(2, int(DataIndex::StringIndex1))
        .Run();
}

// Creates the lobby with the caller as host and first player. The host takes a slot like anyone
// else, so a lobby for 1 player is full from the start.
Lobby LobbyStore::Create(const std::string& token, const std::string& name, int maxPlayers,
                         const CreateLobbyOptions& options, double now) {
    if (name.empty() || name.size() > MaxNameLength)
        Throw(Reason::BadRequest, "A lobby name has 1 to 64 characters.");
    CheckText(name);
    if (maxPlayers < 1 || maxPlayers > MaxPlayersLimit)
        Throw(Reason::BadRequest, "A lobby has 1 to 100 players.");
    CheckData(options.data);
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        std::string id = SecureRandom::Guid();
        // Codes are short, so a clash with a live lobby is possible: draw again.
        std::string code;
        // Runs after Begin, so codes of lobbies that have just expired can be drawn again.
        for (int attempt = 0;; ++attempt) {
            code = SecureRandom::Code(CodeLength);
            Statement s = db.Prepare("SELECT 1 FROM lobbies WHERE code = ?1");
            s.Bind(1, code);
            if (!s.Step()) break;
            // attempt starts at 0, so the error comes when the 22nd draw clashes too (attempt 21).
            if (attempt > 20) Throw(Reason::UnknownError, "Could not draw a free lobby code.");
        }
        // One bound time fills created, last_updated and last_heartbeat, so a new lobby has the
        // whole timeout before its first heartbeat is due.
        db.Prepare(
              "INSERT INTO lobbies (id, code, name, max_players, is_private, is_locked, host_id, created, "
              "last_updated, last_heartbeat) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?7, ?7)")
            .Bind(1, id)
            .Bind(2, code)
            .Bind(3, name)
            .Bind(4, maxPlayers)
            .Bind(5, options.isPrivate)
            .Bind(6, player)
            .Bind(7, now)
            .Run();
        // seq 0 puts the creator ahead of everyone who joins later, both in listings and when a
        // new host is picked.
        db.Prepare("INSERT INTO lobby_players (lobby_id, player_id, joined, seq) VALUES (?1, ?2, ?3, 0)")
            .Bind(1, id)
            .Bind(2, player)
            .Bind(3, now)
            .Run();
        // The lobby row must exist by now, because WriteData also updates its searchable column.
        WriteData(db, id, options.data);
        return Read(db, id, true);
    });
}

// Shared last step of the joins; expects Begin to have run in the same transaction. It does not
// look at isPrivate, so each caller decides whether the lobby may be reached that way. Membership
// is tested before the lock and the player limit, so a player already inside gets the lobby back
// even when it is locked or full.
Lobby LobbyStore::Join(Database& db, const std::string& playerId, const std::string& lobbyId, double now) {
    Header header = RequireLobby(db, lobbyId);
    if (IsMember(db, lobbyId, playerId)) return Read(db, lobbyId, true);  // joining again is harmless
    if (header.isLocked) Throw(Reason::LobbyLocked, "The lobby is locked.");
    if (PlayerCount(db, lobbyId) >= header.maxPlayers) Throw(Reason::LobbyFull, "The lobby is full.");
    // The next seq is one above the highest, not the number of players. If 0, 1 and 2 joined and 1
    // left, a count would give 2 again, while this gives 3 and keeps the join order unique.
    db.Prepare(
          "INSERT INTO lobby_players (lobby_id, player_id, joined, seq) "
          "VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(seq), 0) + 1 FROM lobby_players WHERE lobby_id = ?1))")
        .Bind(1, lobbyId)
        .Bind(2, playerId)
        .Bind(3, now)
        .Run();
    // Joining marks the lobby as changed but does not extend its life; last_heartbeat is left
    // alone.
    db.Prepare("UPDATE lobbies SET last_updated = ?2 WHERE id = ?1").Bind(1, lobbyId).Bind(2, now).Run();
    return Read(db, lobbyId, true);
}

// Codes may be typed in lower case. One with the wrong length or a foreign character is refused as
// InvalidJoinCode without a database call, while a well-formed code that matches nothing gives
// LobbyNotFound. Private lobbies can be joined this way.
Lobby LobbyStore::JoinByCode(const std::string& token, const std::string& lobbyCode, double now) {
    std::string code;
    // The cast matters: toupper is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char c : lobbyCode) code.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    if (code.size() != CodeLength || code.find_first_not_of(SecureRandom::CodeAlphabet) != std::string::npos)
        Throw(Reason::InvalidJoinCode, "That is not a lobby code.");
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        Statement s = db.Prepare("SELECT id FROM lobbies WHERE code = ?1");
        s.Bind(1, code);
        if (!s.Step()) Throw(Reason::LobbyNotFound, "No lobby has this code.");
        std::string id = s.Text(0);
        return Join(db, player, id, now);
    });
}

// A private lobby and a missing one give the same error, so an outsider cannot tell them apart. A
// member of a private lobby may still use its id to join again.
Lobby LobbyStore::JoinById(const std::string& token, const std::string& lobbyId, double now) {
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        Header header;
        // A private lobby is joined by its code only; by id it does not exist for outsiders.
        if (!LoadHeader(db, lobbyId, header) || (header.isPrivate && !IsMember(db, lobbyId, player)))
            Throw(Reason::LobbyNotFound, "The lobby does not exist.");
        return Join(db, player, lobbyId, now);
    });
}

// Finds up to `count` public, unlocked lobbies. Parameters are numbered while the text is built
// and bound in a second pass, so both passes must keep one order: excluded player, filters, count.
// With an excluded player and two filters these are ?1, then ?2 and ?3, then ?4; without the
// player, all move down by one.
std::vector<std::string> LobbyStore::FindLobbies(Database& db, const std::vector<QueryFilter>& filters,
                                                 const std::vector<QueryOrder>& order, int count,
                                                 const std::string& excludeMember, bool needFreeSlot) {
    // The statement is assembled from fixed fragments only; every value is a bound parameter.
    std::string sql = "SELECT l.id FROM lobbies l WHERE l.is_private = 0 AND l.is_locked = 0";
    if (needFreeSlot) sql += std::string(" AND ") + FieldSql(QueryField::AvailableSlots) + " > 0";
    int parameter = 1;
    if (!excludeMember.empty())
        sql += " AND NOT EXISTS (SELECT 1 FROM lobby_players m WHERE m.lobby_id = l.id AND m.player_id = ?" +
               std::to_string(parameter++) + ")";
    // A number is compared as one whatever the column's type, so a fraction is never read as an
    // integer; lobbies without the searched text sort first going up and last going down.
    for (const auto& filter : filters) {
        // A filter for more than 2 free slots adds the slot expression, " > " and CAST(?n AS
        // DOUBLE PRECISION). In SQL a comparison with NULL is not true, so a lobby without the
        // searched text fails even a NotEqual filter.
        const std::string value = "?" + std::to_string(parameter++);
        sql += std::string(" AND ") + FieldSql(filter.field) + OpSql(filter.op) +
               (IsNumeric(filter.field) ? "CAST(" + value + " AS DOUBLE PRECISION)" : value);
    }
    sql += " ORDER BY ";
    for (const auto& o : order)
        sql += std::string(FieldSql(o.field)) + (o.ascending ? " ASC NULLS FIRST, " : " DESC NULLS LAST, ");
    // The id comes last to break ties, so lobbies that are equal in every requested field still
    // have a fixed order. With no order given, the newest come first.
    sql += order.empty() ? "l.created DESC, l.id" : "l.id";
    sql += " LIMIT ?" + std::to_string(parameter);

    Statement s = db.Prepare(sql);
    int index = 1;
    if (!excludeMember.empty()) s.Bind(index++, excludeMember);
    for (const auto& filter : filters) {
        // This test must match the one that chose CAST above. A malformed number throws here,
        // before the query is stepped.
        if (IsNumeric(filter.field))
            s.Bind(index++, ParseNumber(filter.value));
        else
            s.Bind(index++, filter.value);
    }
    s.Bind(index, count);
    std::vector<std::string> ids;
    while (s.Step()) ids.push_back(s.Text(0));
    return ids;
}

// Joins the oldest open lobby that matches and that the caller is not in yet. The search already
// demands an unlocked lobby with a free slot, and Join checks both again within the same
// transaction.
Lobby LobbyStore::QuickJoin(const std::string& token, const std::vector<QueryFilter>& filters, double now) {
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        auto ids = FindLobbies(db, filters, {QueryOrder{true, QueryField::Created}}, 1, player, true);
        if (ids.empty()) Throw(Reason::NoOpenLobbies, "No open lobby matches.");
        return Join(db, player, ids.front(), now);
    });
}

// Lists lobbies in the order FindLobbies gives, including full ones and those the caller is in. No
// match gives an empty list, not an error as in QuickJoin.
std::vector<Lobby> LobbyStore::Query(const std::string& token, const QueryLobbiesOptions& options,
                                     double now) {
    if (options.count < 1 || options.count > MaxQueryCount)
        Throw(Reason::BadRequest, "A query asks for 1 to 100 lobbies.");
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        std::vector<Lobby> lobbies;
        // Membership is tested for each lobby, so one answer can mix full member views with
        // reduced outsider views.
        for (const auto& id : FindLobbies(db, options.filters, options.order, options.count, {}, false))
            lobbies.push_back(Read(db, id, IsMember(db, id, player)));
        return lobbies;
    });
}

// Lets the host merge data and change the lock. An unset isLocked keeps the current state, and
// last_updated moves even when the options are empty.
Lobby LobbyStore::Update(const std::string& token, const std::string& lobbyId,
                         const UpdateLobbyOptions& options, double now) {
    CheckData(options.data);
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        Header header = RequireLobby(db, lobbyId);
        if (header.hostId != player) Throw(Reason::Forbidden, "Only the host may change the lobby.");
        WriteData(db, lobbyId, options.data);
        if (options.isLocked)
            db.Prepare("UPDATE lobbies SET is_locked = ?2 WHERE id = ?1")
                .Bind(1, lobbyId)
                .Bind(2, *options.isLocked)
                .Run();
        db.Prepare("UPDATE lobbies SET last_updated = ?2 WHERE id = ?1").Bind(1, lobbyId).Bind(2, now).Run();
        return Read(db, lobbyId, true);
    });
}

// Stores how others can reach the player. Only fields that are set are written, so the allocation
// id and the connection info can arrive in separate calls.
Lobby LobbyStore::UpdatePlayer(const std::string& token, const std::string& lobbyId,
                               const std::string& playerId, const UpdatePlayerOptions& options, double now) {
    if ((options.allocationId && options.allocationId->size() > MaxPlayerFieldLength) ||
        (options.connectionInfo && options.connectionInfo->size() > MaxPlayerFieldLength))
        Throw(Reason::BadRequest, "A player field has at most 1024 characters.");
    // Iterates over pointers to the optionals to avoid copying them: *field asks whether a value
    // is set, **field is its text.
    for (const auto* field : {&options.allocationId, &options.connectionInfo})
        if (*field) CheckText(**field);
    return db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        RequireLobby(db, lobbyId);
        // The lobby is looked up first, so a wrong lobby id is reported as LobbyNotFound even when
        // the player id is wrong too.
        if (playerId != player) Throw(Reason::Forbidden, "A player may only change its own data.");
        if (!IsMember(db, lobbyId, player)) Throw(Reason::PlayerNotFound, "The player is not in the lobby.");
        if (options.allocationId)
            db.Prepare("UPDATE lobby_players SET allocation_id = ?3 WHERE lobby_id = ?1 AND player_id = ?2")
                .Bind(1, lobbyId)
                .Bind(2, player)
                .Bind(3, *options.allocationId)
                .Run();
        if (options.connectionInfo)
            db.Prepare("UPDATE lobby_players SET connection_info = ?3 WHERE lobby_id = ?1 AND player_id = ?2")
                .Bind(1, lobbyId)
                .Bind(2, player)
                .Bind(3, *options.connectionInfo)
                .Run();
        db.Prepare("UPDATE lobbies SET last_updated = ?2 WHERE id = ?1").Bind(1, lobbyId).Bind(2, now).Run();
        return Read(db, lobbyId, true);
    });
}

void LobbyStore::Heartbeat(const std::string& token, const std::string& lobbyId, double now) {
    db_.Transaction([&](Database& db) {
        // Expiry is applied before the new time is written, so a heartbeat that comes too late
        // cannot revive the lobby: RequireLobby then reports it as not found.
        std::string player = Begin(db, token, now, &lobbyId);
        Header header = RequireLobby(db, lobbyId);
        if (header.hostId != player) Throw(Reason::Forbidden, "Only the host keeps the lobby alive.");
        // last_updated stays as it is, because a heartbeat changes nothing that members see.
        db.Prepare("UPDATE lobbies SET last_heartbeat = ?2 WHERE id = ?1")
            .Bind(1, lobbyId)
            .Bind(2, now)
            .Run();
    });
}

// Serves both leaving, where playerId is the caller, and removal of someone else by the host.
void LobbyStore::RemovePlayer(const std::string& token, const std::string& lobbyId,
                              const std::string& playerId, double now) {
    db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        // Read before the player's row is deleted; hostId is compared again below to see whether
        // the host has left.
        Header header = RequireLobby(db, lobbyId);
        if (playerId != player && header.hostId != player)
            Throw(Reason::Forbidden, "Only the host may remove other players.");
        if (!IsMember(db, lobbyId, playerId))
            Throw(Reason::PlayerNotFound, "The player is not in the lobby.");
        db.Prepare("DELETE FROM lobby_players WHERE lobby_id = ?1 AND player_id = ?2")
            .Bind(1, lobbyId)
            .Bind(2, playerId)
            .Run();
        // An empty lobby is removed at once. The return skips the remaining updates, which would
        // have no row to work on.
        if (PlayerCount(db, lobbyId) == 0) {
            db.Prepare("DELETE FROM lobbies WHERE id = ?1").Bind(1, lobbyId).Run();
            return;
        }
        // The host's row is already gone, so the subquery picks the remaining player who joined
        // first. If seq 0 leaves while 1 and 3 remain, 1 becomes host.
        if (playerId == header.hostId)
            db.Prepare(
                  "UPDATE lobbies SET host_id = (SELECT player_id FROM lobby_players WHERE lobby_id = ?1 "
                  "ORDER BY seq LIMIT 1) WHERE id = ?1")
                .Bind(1, lobbyId)
                .Run();
        db.Prepare("UPDATE lobbies SET last_updated = ?2 WHERE id = ?1").Bind(1, lobbyId).Bind(2, now).Run();
    });
}

// Ends the lobby for everyone in it, whatever the number of players; later calls with its id get
// LobbyNotFound.
void LobbyStore::Delete(const std::string& token, const std::string& lobbyId, double now) {
    db_.Transaction([&](Database& db) {
        std::string player = Begin(db, token, now);
        Header header = RequireLobby(db, lobbyId);
        if (header.hostId != player) Throw(Reason::Forbidden, "Only the host may delete the lobby.");
        db.Prepare("DELETE FROM lobbies WHERE id = ?1").Bind(1, lobbyId).Run();
    });
}

}  // namespace services::embedded
