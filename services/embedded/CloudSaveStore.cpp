/*
 * Loads and saves a player's cloud items as database rows identified by player and key. Both
 * public calls open one transaction and first turn the session token into a player id, which then
 * scopes the SQL, so callers never name a player themselves. Save checks its whole input before it
 * opens the transaction, so a malformed set is refused without touching the database, even when
 * the token is also invalid.
 */
#include "services/embedded/CloudSaveStore.h"

#include <cctype>

#include "services/CloudSaveService.h"
#include "services/Exceptions.h"
#include "services/embedded/AccountStore.h"
#include "services/embedded/Database.h"
#include "services/embedded/StoredText.h"

namespace services::embedded {

namespace {

using Code = CloudSaveErrorCode;

[[noreturn]] void Throw(Code code, const std::string& message) {
    throw CloudSaveException(code, message);
}

std::string RequirePlayer(Database& db, const std::string& token) {
    std::string player = AccountStore::PlayerForSession(db, token);
    if (player.empty()) Throw(Code::Unauthorized, "Sign in before using cloud saves.");
    return player;
}

// The length is counted in bytes. The cast is needed because isalnum is undefined for negative
// values, which a plain char can hold for bytes of 128 and up.
bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > 255) return false;
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

}  // namespace

std::map<std::string, std::string> CloudSaveStore::LoadAll(const std::string& token) {
    return db_.Transaction([&](Database& db) {
        std::string player = RequirePlayer(db, token);
        // Built inside the work, so that a retry after a conflict starts from an empty map.
        std::map<std::string, std::string> items;
        Statement s = db.Prepare("SELECT key, value FROM cloud_items WHERE player_id = ?1");
        s.Bind(1, player);
        while (s.Step()) items.emplace(s.Text(0), s.Text(1));
        return items;
    });
}

void CloudSaveStore::Save(const std::string& token, const std::map<std::string, std::string>& items,
                          double now) {
    if (items.empty() || items.size() > CloudSaveService::MaxItemsPerSave)
        Throw(Code::InvalidArgument, "A save holds 1 to 20 items.");
    for (const auto& [key, value] : items) {
        if (!ValidKey(key)) Throw(Code::InvalidArgument, "A key has 1 to 255 letters, digits, '_' or '-'.");
        if (value.size() > CloudSaveService::MaxValueBytes)
            Throw(Code::InvalidArgument, "A value is too large.");
        if (!IsStorableText(value))
            Throw(Code::InvalidArgument, "A value must be UTF-8 text without NUL characters.");
    }
    db_.Transaction([&](Database& db) {
        std::string player = RequirePlayer(db, token);
        // Stored keys that are absent from the set stay as they are: with a and b stored, saving b
        // and c leaves a, b and c.
        for (const auto& [key, value] : items)
            db.Prepare(
                  "INSERT INTO cloud_items (player_id, key, value, written) VALUES (?1, ?2, ?3, ?4) "
                  "ON CONFLICT (player_id, key) DO UPDATE SET value = excluded.value, written = "
                  "excluded.written")
                .Bind(1, player)
                .Bind(2, key)
                .Bind(3, value)
                .Bind(4, now)
                .Run();
    });
}

}  // namespace services::embedded
