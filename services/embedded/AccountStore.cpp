/*
 * Keeps accounts, sessions, linked identities and one-use access codes in the database. Guest
 * creation, sign-up, password sign-in and access-code sign-in all find or create an account and
 * end in StartSession, which issues a token and stores only its hash. Later calls turn that token
 * back into a player through RequirePlayer. Helpers that take a Database work inside the
 * transaction of the method that calls them, so a check and the write that relies on it stay
 * together. Password hashing is slow and stays outside transactions.
 */
#include "services/embedded/AccountStore.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "services/Exceptions.h"
#include "services/embedded/Database.h"
#include "services/embedded/SecureRandom.h"
#include "services/embedded/StoredText.h"

namespace services::embedded {

namespace {

using Code = AuthenticationErrorCode;

[[noreturn]] void Throw(Code code, const std::string& message) {
    throw AuthenticationException(code, message);
}

// The span only borrows the bytes, so callers keep the hash in a local variable until the
// statement has run.
std::span<const uint8_t> AsSpan(const std::array<uint8_t, 32>& hash) {
    return {hash.data(), hash.size()};
}

// Usernames compare without regard to case, so the stored form is lower case.
std::string NormaliseUsername(const std::string& username) {
    if (username.size() < 3 || username.size() > 20)
        Throw(Code::InvalidParameters, "A username has 3 to 20 characters.");
    std::string out;
    for (char c : username) {
        // The cast matters: isalnum and tolower are undefined for negative values, which a plain
        // char can hold. A name such as "Bob.K" is stored as "bob.k".
        auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '.' && c != '-' && c != '_' && c != '@')
            Throw(Code::InvalidParameters, "A username may hold letters, digits and . - _ @ only.");
        out.push_back(char(std::tolower(u)));
    }
    return out;
}

// Applies to new passwords only. SignIn has a looser check of its own, so a short password there
// fails as wrong credentials instead of revealing the rule.
void CheckPassword(const std::string& password) {
    if (password.size() < AccountStore::MinPasswordLength ||
        password.size() > AccountStore::MaxPasswordLength)
        Throw(Code::InvalidParameters, "A password has 8 to 128 characters.");
}

// The resulting text holds the settings, a random salt and the hash, so equal passwords give
// different texts and one column is enough to verify later.
std::string HashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    // A non-zero result means that the memory the hash needs could not be had, which is no fault
    // of the password.
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw RequestFailedException(int(CommonErrorCode::ServiceUnavailable),
                                     "The service is out of memory.");
    return out;
}

// Settings and salt are read from the stored text, so hashes made earlier still verify if the
// limits in HashPassword change.
bool VerifyPassword(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// Generated names: an adjective and an animal, as players read them in lobby lists.
constexpr std::array<const char*, 16> NameAdjectives = {
    "Swift", "Brave", "Sly",   "Jolly", "Lucky",  "Mighty", "Quiet", "Bold",
    "Witty", "Sunny", "Fuzzy", "Zany",  "Clever", "Happy",  "Rapid", "Cosmic"};
constexpr std::array<const char*, 16> NameAnimals = {"Otter",  "Falcon", "Panda", "Badger", "Fox",   "Koala",
                                                     "Lynx",   "Moose",  "Gecko", "Walrus", "Heron", "Yak",
                                                     "Puffin", "Llama",  "Bison", "Newt"};

std::string WithSuffix(const std::string& name) {
    char digits[8];
    // Padding keeps the suffix at four digits: a draw of 42 turns "Sly" into "Sly#0042".
    std::snprintf(digits, sizeof digits, "%04u", SecureRandom::Uniform(10000));
    return name + "#" + digits;
}

// 16 adjectives, 16 animals and 10000 suffixes give 2,560,000 names. No duplicate is looked for
// here, so the player id, not the name, identifies a player.
std::string GenerateName() {
    std::string name = NameAdjectives[SecureRandom::Uniform(uint32_t(NameAdjectives.size()))];
    name += NameAnimals[SecureRandom::Uniform(uint32_t(NameAnimals.size()))];
    return WithSuffix(name);
}

void CheckName(const std::string& name) {
    if (name.empty() || name.size() > AccountStore::MaxNameLength)
        Throw(Code::InvalidParameters, "A player name has 1 to 50 characters.");
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        // '#' is reserved for the suffix that WithSuffix adds, so players cannot type one
        // themselves. Bytes from 0x80 up pass this loop and are judged by the UTF-8 check below.
        if (c == '#' || u < 0x20 || u == 0x7f)
            Throw(Code::InvalidParameters, "A player name may not hold '#' or control characters.");
    }
    if (!IsStorableText(name)) Throw(Code::InvalidParameters, "A player name must be valid UTF-8 text.");
}

}  // namespace

// An empty result covers an unknown token and a banned account alike. Because the ban is tested in
// the query, it takes effect at the next lookup without deleting sessions.
std::string AccountStore::PlayerForSession(Database& db, std::string_view token) {
    if (token.empty()) return {};
    auto hash = HashSecret(token);
    Statement s = db.Prepare(
        "SELECT s.player_id FROM sessions s JOIN accounts a ON a.id = s.player_id "
        "WHERE s.token_hash = ?1 AND a.banned = 0");
    s.BindBlob(1, AsSpan(hash));
    return s.Step() ? s.Text(0) : std::string();
}

// A banned player gets InvalidSessionToken here; the BannedUser answer comes from CheckNotBanned
// on the sign-in and resume paths.
std::string AccountStore::RequirePlayer(Database& db, std::string_view token) {
    std::string player = PlayerForSession(db, token);
    if (player.empty()) Throw(Code::InvalidSessionToken, "The session is not valid.");
    return player;
}

// A missing account passes this check, so callers must have established that the account exists.
void AccountStore::CheckNotBanned(Database& db, const std::string& playerId) {
    Statement s = db.Prepare("SELECT banned FROM accounts WHERE id = ?1");
    s.Bind(1, playerId);
    if (s.Step() && s.Int(0) != 0) Throw(Code::BannedUser, "This account is banned.");
}

std::vector<LinkedIdentity> AccountStore::Identities(Database& db, const std::string& playerId) {
    std::vector<LinkedIdentity> out;
    {
        // Accounts made as guests or through an access code have no username, and the NULL test
        // keeps them from getting an empty entry. The username comes first in the list, ahead of
        // the external identities.
        Statement s = db.Prepare("SELECT username FROM accounts WHERE id = ?1 AND username IS NOT NULL");
        s.Bind(1, playerId);
        if (s.Step()) out.push_back({std::string(UsernameProvider), s.Text(0)});
    }
    Statement s =
        db.Prepare("SELECT provider, external_id FROM identities WHERE player_id = ?1 ORDER BY provider");
    s.Bind(1, playerId);
    while (s.Step()) out.push_back({s.Text(0), s.Text(1)});
    return out;
}

SignInRecord AccountStore::StartSession(Database& db, const std::string& playerId, double now) {
    SignInRecord record;
    record.playerId = playerId;
    // The plain token leaves only in the returned record. The table holds its hash, so a lost
    // token cannot be read back and the player has to sign in again.
    record.sessionToken = SecureRandom::Token();
    auto hash = HashSecret(record.sessionToken);
    Statement s = db.Prepare("INSERT INTO sessions (token_hash, player_id, created) VALUES (?1, ?2, ?3)");
    s.BindBlob(1, AsSpan(hash)).Bind(2, playerId).Bind(3, now).Run();
    record.identities = Identities(db, playerId);
    return record;
}

// The account has no username or password, so only the session token leads back to it until an
// external identity is linked.
SignInRecord AccountStore::CreateGuest(double now) {
    return db_.Transaction([&](Database& db) {
        std::string id = SecureRandom::Guid();
        db.Prepare("INSERT INTO accounts (id, created) VALUES (?1, ?2)").Bind(1, id).Bind(2, now).Run();
        return StartSession(db, id, now);
    });
}

SignInRecord AccountStore::ResumeSession(const std::string& token) {
    return db_.Transaction([&](Database& db) {
        auto hash = HashSecret(token);
        // Unlike PlayerForSession, this query does not filter out banned accounts, so that the
        // check below can answer BannedUser instead of an invalid session.
        Statement s = db.Prepare("SELECT player_id FROM sessions WHERE token_hash = ?1");
        s.BindBlob(1, AsSpan(hash));
        if (!s.Step()) Throw(Code::InvalidSessionToken, "The stored session is no longer valid.");
        SignInRecord record;
        record.playerId = s.Text(0);
        CheckNotBanned(db, record.playerId);
        // The session goes on with the same token; no new row is added.
        record.sessionToken = token;
        record.identities = Identities(db, record.playerId);
        return record;
    });
}

SignInRecord AccountStore::SignUp(const std::string& username, const std::string& password, double now) {
    // The cheap checks come first, so malformed input does not cost a slow hash.
    std::string name = NormaliseUsername(username);
    CheckPassword(password);
    // The slow hash runs outside the transaction so other clients are not held up by it.
    std::string hash = HashPassword(password);
    return db_.Transaction([&](Database& db) {
        // The lookup and the insert belong in one transaction: split apart, another sign-up could
        // take the name between them.
        Statement taken = db.Prepare("SELECT 1 FROM accounts WHERE username = ?1");
        taken.Bind(1, name);
        if (taken.Step()) Throw(Code::UsernameTaken, "This username is already taken.");
        std::string id = SecureRandom::Guid();
        db.Prepare("INSERT INTO accounts (id, username, password_hash, created) VALUES (?1, ?2, ?3, ?4)")
            .Bind(1, id)
            .Bind(2, name)
            .Bind(3, hash)
            .Bind(4, now)
            .Run();
        return StartSession(db, id, now);
    });
}

// Spends the time of a real password check on a hash that matches no account, and ignores the
// result. HashPassword makes the dummy, so its cost settings equal those of new accounts, and
// call_once keeps parallel sign-ins from creating it twice.
void AccountStore::VerifyAgainstDummy(const std::string& password) {
    std::call_once(dummyOnce_, [this] { dummyHash_ = HashPassword(SecureRandom::Token()); });
    (void)VerifyPassword(dummyHash_, password);
}

SignInRecord AccountStore::SignIn(const std::string& username, const std::string& password, double now) {
    const std::string invalid = "Invalid username or password.";
    std::string name;
    // A malformed username gets the same answer as a wrong password, whereas SignUp explains what
    // is wrong with it.
    try {
        name = NormaliseUsername(username);
    } catch (const AuthenticationException&) {
        Throw(Code::InvalidCredentials, invalid);
    }
    if (password.empty() || password.size() > MaxPasswordLength) Throw(Code::InvalidCredentials, invalid);

    // Every attempt is counted as a failure before the password is checked, in the same transaction
    // that counts the earlier ones, so that parallel attempts (on several servers too) cannot all
    // pass the limit; a correct password takes the count back. The record commits with this
    // transaction, so a wrong password leaves it behind.
    std::string playerId, hash;
    const bool limited = db_.Transaction([&](Database& db) {
        // Clearing the outputs first means that the lambda gives a correct result even if it is
        // run more than once.
        playerId.clear();
        hash.clear();
        // Drops old failures of every username, so the count below needs no time condition. With a
        // window of 60 and now at 1000, a failure at 940 goes and one at 941 still counts.
        db.Prepare("DELETE FROM sign_in_failures WHERE failed <= ?1")
            .Bind(1, now - SignInFailureWindow)
            .Run();
        Statement failures = db.Prepare("SELECT COUNT(*) FROM sign_in_failures WHERE username = ?1");
        failures.Bind(1, name);
        // With a limit of 5, five recorded failures refuse the sixth attempt. A refused attempt
        // adds no row, so retrying does not prolong the wait. Returning true instead of throwing
        // lets the transaction end normally.
        if (failures.Step() && failures.Int(0) >= MaxSignInFailures) return true;
        // Rows are kept by username, not by account, so unknown names reach the limit just as
        // existing ones do.
        db.Prepare("INSERT INTO sign_in_failures (username, failed) VALUES (?1, ?2)")
            .Bind(1, name)
            .Bind(2, now)
            .Run();
        Statement s = db.Prepare("SELECT id, password_hash FROM accounts WHERE username = ?1");
        s.Bind(1, name);
        if (s.Step()) {
            playerId = s.Text(0);
            hash = s.Text(1);
        }
        return false;
    });
    if (limited) Throw(Code::TooManyAttempts, "Too many sign-in attempts. Try again later.");
    // The check runs outside the transaction; unknown usernames take as long as wrong passwords.
    if (playerId.empty()) {
        VerifyAgainstDummy(password);
        Throw(Code::InvalidCredentials, invalid);
    }
    if (!VerifyPassword(hash, password)) Throw(Code::InvalidCredentials, invalid);

    // The password was checked outside any transaction, so the account is looked up again here.
    // The delete clears all failures of this name, including the row this attempt added.
    return db_.Transaction([&](Database& db) {
        db.Prepare("DELETE FROM sign_in_failures WHERE username = ?1").Bind(1, name).Run();
        Statement s = db.Prepare("SELECT 1 FROM accounts WHERE id = ?1");
        s.Bind(1, playerId);
        if (!s.Step()) Throw(Code::InvalidCredentials, invalid);  // deleted meanwhile
        // Coming after the password check, the ban is disclosed only to someone who knows the
        // password.
        CheckNotBanned(db, playerId);
        return StartSession(db, playerId, now);
    });
}

std::string AccountStore::RedeemAccessCode(Database& db, std::string_view provider, const std::string& code,
                                           double now) {
    // Expired codes are removed first, so the lookup needs no time test. A code that expires at
    // 1000 still works at exactly 1000.
    db.Prepare("DELETE FROM access_codes WHERE expires < ?1").Bind(1, now).Run();
    auto hash = HashSecret(code);
    // The provider must match too. A code presented for the wrong provider is refused before the
    // delete below, so that attempt does not use it up.
    Statement s = db.Prepare("SELECT external_id FROM access_codes WHERE code_hash = ?1 AND provider = ?2");
    s.BindBlob(1, AsSpan(hash)).Bind(2, provider);
    if (code.empty() || !s.Step()) Throw(Code::InvalidCredentials, "The access code is not valid.");
    std::string externalId = s.Text(0);
    // One use only.
    db.Prepare("DELETE FROM access_codes WHERE code_hash = ?1").BindBlob(1, AsSpan(hash)).Run();
    return externalId;
}

SignInRecord AccountStore::SignInWithAccessCode(std::string_view provider, const std::string& code,
                                                double now) {
    return db_.Transaction([&](Database& db) {
        std::string externalId = RedeemAccessCode(db, provider, code, now);
        std::string playerId;
        {
            Statement s =
                db.Prepare("SELECT player_id FROM identities WHERE provider = ?1 AND external_id = ?2");
            s.Bind(1, provider).Bind(2, externalId);
            if (s.Step()) playerId = s.Text(0);
        }
        // First use of this external account: the player and the identity are created together,
        // and later codes for the same external id find this player.
        if (playerId.empty()) {
            playerId = SecureRandom::Guid();
            db.Prepare("INSERT INTO accounts (id, created) VALUES (?1, ?2)")
                .Bind(1, playerId)
                .Bind(2, now)
                .Run();
            db.Prepare("INSERT INTO identities (provider, external_id, player_id) VALUES (?1, ?2, ?3)")
                .Bind(1, provider)
                .Bind(2, externalId)
                .Bind(3, playerId)
                .Run();
        }
        CheckNotBanned(db, playerId);
        return StartSession(db, playerId, now);
    });
}

std::vector<LinkedIdentity> AccountStore::LinkWithAccessCode(const std::string& token,
                                                             std::string_view provider,
                                                             const std::string& code, double now) {
    return db_.Transaction([&](Database& db) {
        // The session is checked before the code is redeemed, so an invalid session does not spend
        // the code.
        std::string playerId = RequirePlayer(db, token);
        std::string externalId = RedeemAccessCode(db, provider, code, now);
        {
            Statement s =
                db.Prepare("SELECT player_id FROM identities WHERE provider = ?1 AND external_id = ?2");
            s.Bind(1, provider).Bind(2, externalId);
            if (s.Step()) {
                // Linking the same external account again counts as success and answers the
                // current list.
                if (s.Text(0) == playerId) return Identities(db, playerId);  // already linked to us
                Throw(Code::AlreadyLinked, "This external account is already linked with another account.");
            }
        }
        {
            // This guards the other direction: a player has at most one external account per
            // provider. Someone linked to X may not add Y of the same provider, but may link an
            // account of a different one.
            Statement s = db.Prepare("SELECT 1 FROM identities WHERE provider = ?1 AND player_id = ?2");
            s.Bind(1, provider).Bind(2, playerId);
            if (s.Step())
                Throw(Code::AlreadyLinked, "This account is already linked with another external account.");
        }
        db.Prepare("INSERT INTO identities (provider, external_id, player_id) VALUES (?1, ?2, ?3)")
            .Bind(1, provider)
            .Bind(2, externalId)
            .Bind(3, playerId)
            .Run();
        return Identities(db, playerId);
    });
}

void AccountStore::DeleteAccount(const std::string& token) {
    db_.Transaction([&](Database& db) {
        // RequirePlayer refuses banned accounts, so a banned player cannot delete the account this
        // way.
        std::string playerId = RequirePlayer(db, token);
        // Lobbies it hosts go with it; in other lobbies it simply stops being a member.
        db.Prepare("DELETE FROM lobbies WHERE host_id = ?1").Bind(1, playerId).Run();
        db.Prepare("DELETE FROM lobby_players WHERE player_id = ?1").Bind(1, playerId).Run();
        // Tables that do not cascade from accounts are emptied by hand before the account row
        // goes. A new table with player data needs either a cascade or a delete here.
        db.Prepare("DELETE FROM allocations WHERE owner_id = ?1").Bind(1, playerId).Run();
        db.Prepare("DELETE FROM cloud_items WHERE player_id = ?1").Bind(1, playerId).Run();
        // Sessions and identities cascade.
        db.Prepare("DELETE FROM accounts WHERE id = ?1").Bind(1, playerId).Run();
    });
}

// Deletes by hash without looking up the player, so the session of a banned account can be ended
// too.
void AccountStore::EndSession(const std::string& token) {
    auto hash = HashSecret(token);
    db_.Transaction([&](Database& db) {
        db.Prepare("DELETE FROM sessions WHERE token_hash = ?1").BindBlob(1, AsSpan(hash)).Run();
    });
}

std::string AccountStore::GetPlayerName(const std::string& token, bool generate) {
    return db_.Transaction([&](Database& db) {
        std::string playerId = RequirePlayer(db, token);
        Statement s = db.Prepare("SELECT player_name FROM accounts WHERE id = ?1");
        s.Bind(1, playerId);
        std::string name;
        if (s.Step() && !s.IsNull(0)) name = s.Text(0);
        // A generated name is stored, so later calls answer the same one. When generate is false,
        // a player without a name gets an empty string and nothing is written.
        if (name.empty() && generate) {
            name = GenerateName();
            db.Prepare("UPDATE accounts SET player_name = ?1 WHERE id = ?2")
                .Bind(1, name)
                .Bind(2, playerId)
                .Run();
        }
        return name;
    });
}

std::string AccountStore::UpdatePlayerName(const std::string& token, const std::string& name) {
    CheckName(name);
    return db_.Transaction([&](Database& db) {
        std::string playerId = RequirePlayer(db, token);
        // Each change draws a new suffix, even for an unchanged name: "Ann#0042" may become
        // "Ann#7310". The length check saw the name alone, so the stored text is five bytes
        // longer.
        std::string full = WithSuffix(name);
        db.Prepare("UPDATE accounts SET player_name = ?1 WHERE id = ?2")
            .Bind(1, full)
            .Bind(2, playerId)
            .Run();
        return full;
    });
}

// The counterpart of RedeemAccessCode. The plain code is returned once and only its hash is
// stored. With a lifetime of 300, a code issued at 1000 can be redeemed up to 1300.
std::string AccountStore::IssueAccessCode(std::string_view provider, const std::string& externalId,
                                          double now) {
    std::string code = SecureRandom::Token();
    auto hash = HashSecret(code);
    db_.Transaction([&](Database& db) {
        db.Prepare(
              "INSERT INTO access_codes (code_hash, provider, external_id, expires) VALUES (?1, ?2, ?3, ?4)")
            .BindBlob(1, AsSpan(hash))
            .Bind(2, provider)
            .Bind(3, externalId)
            .Bind(4, now + AccessCodeLifetime)
            .Run();
    });
    return code;
}

// Only the flag changes. Sessions stay in their table and are ignored while the ban lasts, so
// lifting it makes them valid again. An unknown id changes no row and raises no error here.
void AccountStore::SetBanned(const std::string& playerId, bool banned) {
    db_.Transaction([&](Database& db) {
        db.Prepare("UPDATE accounts SET banned = ?1 WHERE id = ?2").Bind(1, banned).Bind(2, playerId).Run();
    });
}

}  // namespace services::embedded
