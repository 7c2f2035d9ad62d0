#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/AuthenticationService.h"
#include "services/LobbyService.h"
#include "services/RelayService.h"

namespace services::backend {

// The back end could not answer (its database failed, or the services server cannot be reached).
// The services turn it into their own "service unavailable" failures. Its message may be logged, so
// it never holds a secret.
class BackendUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a successful sign-in gives the client.
struct SignInRecord {
    std::string playerId;
    std::string sessionToken;  // bearer secret: store it user-only, never log it
    std::vector<LinkedIdentity> identities;
};

// The operations of a services back end that a client may ask for: the embedded one (a database file
// on this machine) or a services server. Every call is synchronous and thread-safe, made on a worker
// thread, and acts for the session whose token it takes. Refusals throw the services' own exceptions
// (AuthenticationException, LobbyServiceException, ...); BackendUnavailable when the back end cannot
// answer. `now` is the caller's services clock; a server uses its own clock instead.

class AccountOperations {
public:
    virtual ~AccountOperations() = default;
    virtual SignInRecord CreateGuest(double now) = 0;
    // The account of a stored session (InvalidSessionToken when unknown, BannedUser when banned).
    virtual SignInRecord ResumeSession(const std::string& token) = 0;
    virtual SignInRecord SignUp(const std::string& username, const std::string& password, double now) = 0;
    virtual SignInRecord SignIn(const std::string& username, const std::string& password, double now) = 0;
    // Redeems a one-use access code of `provider` and signs in its account, creating it on first use.
    virtual SignInRecord SignInWithAccessCode(std::string_view provider, const std::string& code,
                                              double now) = 0;
    // Links the session's account to the code's external account; answers the new identity list.
    virtual std::vector<LinkedIdentity> LinkWithAccessCode(const std::string& token,
                                                           std::string_view provider, const std::string& code,
                                                           double now) = 0;
    // Deletes the session's account and everything it owns.
    virtual void DeleteAccount(const std::string& token) = 0;
    // Ends one session (a no-op for unknown tokens).
    virtual void EndSession(const std::string& token) = 0;
    virtual std::string GetPlayerName(const std::string& token, bool generate) = 0;
    virtual std::string UpdatePlayerName(const std::string& token, const std::string& name) = 0;
};

class LobbyOperations {
public:
    virtual ~LobbyOperations() = default;
    virtual Lobby Create(const std::string& token, const std::string& name, int maxPlayers,
                         const CreateLobbyOptions& options, double now) = 0;
    virtual Lobby JoinByCode(const std::string& token, const std::string& lobbyCode, double now) = 0;
    virtual Lobby JoinById(const std::string& token, const std::string& lobbyId, double now) = 0;
    virtual Lobby QuickJoin(const std::string& token, const std::vector<QueryFilter>& filters,
                            double now) = 0;
    virtual std::vector<Lobby> Query(const std::string& token, const QueryLobbiesOptions& options,
                                     double now) = 0;
    virtual Lobby Update(const std::string& token, const std::string& lobbyId,
                         const UpdateLobbyOptions& options, double now) = 0;
    virtual Lobby UpdatePlayer(const std::string& token, const std::string& lobbyId,
                               const std::string& playerId, const UpdatePlayerOptions& options,
                               double now) = 0;
    virtual void Heartbeat(const std::string& token, const std::string& lobbyId, double now) = 0;
    virtual void RemovePlayer(const std::string& token, const std::string& lobbyId,
                              const std::string& playerId, double now) = 0;
    virtual void Delete(const std::string& token, const std::string& lobbyId, double now) = 0;
};

class RelayOperations {
public:
    virtual ~RelayOperations() = default;
    // A host allocation for `maxConnections` clients. `address`:`port` is the host's own UDP
    // endpoint, which a back end without a relay hands to the joining clients; a back end with a
    // relay answers the relay's endpoint instead.
    virtual Allocation Create(const std::string& token, int maxConnections, const std::string& address,
                              uint16_t port, double now) = 0;
    virtual std::string GetJoinCode(const std::string& token, const std::string& allocationId,
                                    double now) = 0;
    virtual JoinAllocation Join(const std::string& token, const std::string& joinCode, double now) = 0;
};

class CloudSaveOperations {
public:
    virtual ~CloudSaveOperations() = default;
    virtual std::map<std::string, std::string> LoadAll(const std::string& token) = 0;
    virtual void Save(const std::string& token, const std::map<std::string, std::string>& items,
                      double now) = 0;
};

// One back end: its four groups of operations. Several Apps of a process may share one.
class ServicesBackend {
public:
    virtual ~ServicesBackend() = default;
    // Gets the back end ready (opens its database, creating the schema on first use); a failed
    // start is tried again by the next call. Throws BackendUnavailable.
    virtual void Open() = 0;
    virtual AccountOperations& accounts() = 0;
    virtual LobbyOperations& lobbies() = 0;
    virtual RelayOperations& relay() = 0;
    virtual CloudSaveOperations& cloudSaves() = 0;
};

}  // namespace services::backend
