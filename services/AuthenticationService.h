#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/Task.h"

namespace services {

// Provider names of linked identities.
inline constexpr std::string_view GameServicesProvider = "game-services";
inline constexpr std::string_view UsernameProvider = "username";

// An identity linked to the signed-in account besides its guest session.
struct LinkedIdentity {
    std::string providerId;  // GameServicesProvider or UsernameProvider
    std::string userId;      // the external account's id, or the username
    friend bool operator==(const LinkedIdentity&, const LinkedIdentity&) = default;
};

// The sign-in service. Main thread only; every asynchronous operation resumes there. Failures
// throw AuthenticationException (sign-in errors, see AuthenticationErrorCode) or
// RequestFailedException (the service could not answer).
//
// A successful sign-in stores the session token in the user's data folder (readable by the user
// only); a guest sign-in with a stored token resumes that token's account instead of creating one.
class AuthenticationService {
public:
    virtual ~AuthenticationService() = default;

    virtual bool IsSignedIn() const = 0;
    // Whether a session token is stored for the next guest sign-in to resume.
    virtual bool SessionTokenExists() const = 0;
    // The signed-in player's id; empty when signed out.
    virtual std::string PlayerId() const = 0;
    // The signed-in account's linked identities (empty for a guest).
    virtual std::vector<LinkedIdentity> LinkedIdentities() const = 0;

    // Guest sign-in: resumes the stored session's account, or creates a guest account. A stored
    // session that is no longer valid is forgotten and the call fails with InvalidSessionToken.
    virtual engine::Task<void> SignInAnonymously() = 0;
    virtual engine::Task<void> SignInWithUsernamePassword(const std::string& username,
                                                          const std::string& password) = 0;
    // Registers a username/password account and signs it in.
    virtual engine::Task<void> SignUpWithUsernamePassword(const std::string& username,
                                                          const std::string& password) = 0;
    // Sign-in with a game-services server access code: the account linked to that game-services
    // account, created on first use.
    virtual engine::Task<void> SignInWithGameServices(const std::string& serverAccessCode) = 0;
    // Links the signed-in account to the game-services account of the code (AlreadyLinked when that
    // account belongs to another player).
    virtual engine::Task<void> LinkWithGameServices(const std::string& serverAccessCode) = 0;
    // Deletes the signed-in account with its records, then signs out and forgets the stored session.
    virtual engine::Task<void> DeleteAccount() = 0;

    // The player's name ("Name#1234"); with `autoGenerate` an account without a name gets a
    // generated one, otherwise the answer is empty.
    virtual engine::Task<std::string> GetPlayerName(bool autoGenerate = true) = 0;
    // Sets the player's name; the service adds a "#" and four digits and answers the full name.
    virtual engine::Task<std::string> UpdatePlayerName(const std::string& name) = 0;

    // Signs out at once; with `clearCredentials` the stored session is forgotten (and ended at the
    // service) so the next guest sign-in creates a new account.
    virtual void SignOut(bool clearCredentials = false) = 0;

    // Raised on the main thread when a sign-in completes, before its task resumes its awaiters.
    engine::Event<> signedIn;
    // Raised when the player is signed out (SignOut, DeleteAccount).
    engine::Event<> signedOut;
};

}  // namespace services
