#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "services/AuthenticationService.h"
#include "services/backend/ServicesBackend.h"

namespace services::embedded {

class Database;

using backend::SignInRecord;

// Accounts, sessions and linked identities of the embedded back end. Synchronous and
// thread-safe; each call is one database transaction. Throws AuthenticationException for sign-in
// errors and DatabaseError when the database fails. Times are seconds of the services clock.
class AccountStore : public backend::AccountOperations {
public:
    static constexpr size_t MinPasswordLength = 8;
    static constexpr size_t MaxPasswordLength = 128;
    static constexpr size_t MaxNameLength = 50;
    static constexpr double AccessCodeLifetime = 300;
    // Failed sign-ins of one username within the window (seconds) after which SignIn refuses
    // further attempts with TooManyAttempts, without checking the password.
    static constexpr int MaxSignInFailures = 10;
    static constexpr double SignInFailureWindow = 15 * 60;

    explicit AccountStore(Database& db) : db_(db) {}

    SignInRecord CreateGuest(double now) override;
    // The account of a stored session (InvalidSessionToken when unknown, BannedUser when banned).
    SignInRecord ResumeSession(const std::string& token) override;
    SignInRecord SignUp(const std::string& username, const std::string& password, double now) override;
    // Refuses a username with TooManyAttempts, whatever the password, after MaxSignInFailures
    // failed sign-ins within SignInFailureWindow; a success clears its failures.
    SignInRecord SignIn(const std::string& username, const std::string& password, double now) override;
    // Redeems a one-use access code of `provider` and signs in its account, creating it on first use.
    SignInRecord SignInWithAccessCode(std::string_view provider, const std::string& code,
                                      double now) override;
    // Links the session's account to the code's external account; answers the new identity list.
    std::vector<LinkedIdentity> LinkWithAccessCode(const std::string& token, std::string_view provider,
                                                   const std::string& code, double now) override;
    // Deletes the session's account and everything it owns (sessions, identities, cloud items,
    // hosted lobbies, lobby memberships, relay allocations).
    void DeleteAccount(const std::string& token) override;
    // Ends one session (a no-op for unknown tokens).
    void EndSession(const std::string& token) override;

    std::string GetPlayerName(const std::string& token, bool generate) override;
    std::string UpdatePlayerName(const std::string& token, const std::string& name) override;

    // The player of a valid session of an account in good standing, or empty. Call inside a
    // transaction of `db`; used by every other store to authenticate its caller.
    static std::string PlayerForSession(Database& db, std::string_view token);

    // ---- operator side of the back end, not reachable from clients ----
    // Stands in for the game-services server: mints a one-use access code for an external account.
    std::string IssueAccessCode(std::string_view provider, const std::string& externalId, double now);
    void SetBanned(const std::string& playerId, bool banned);

private:
    std::string RequirePlayer(Database& db, std::string_view token);
    std::vector<LinkedIdentity> Identities(Database& db, const std::string& playerId);
    SignInRecord StartSession(Database& db, const std::string& playerId, double now);
    std::string RedeemAccessCode(Database& db, std::string_view provider, const std::string& code,
                                 double now);
    void CheckNotBanned(Database& db, const std::string& playerId);
    // Spends about as long as a real password check, for unknown usernames.
    void VerifyAgainstDummy(const std::string& password);

    Database& db_;
    std::once_flag dummyOnce_;
    std::string dummyHash_;
};

}  // namespace services::embedded
