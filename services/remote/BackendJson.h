#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/Exceptions.h"
#include "services/backend/ServicesBackend.h"

// The one JSON codec of the services server's requests and answers, used by the server and by the
// client's remote back end alike, so the two cannot disagree on a field.
namespace services::remote {

// A body that does not decode: not JSON, a missing field, a wrong type or a value out of range.
// The message names the field and never repeats its value.
class BadJson : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The routes: POST with a JSON body, the session token in `Authorization: Bearer <token>`.
namespace routes {
inline constexpr const char* Health = "/v1/health";  // GET
inline constexpr const char* CreateGuest = "/v1/accounts/createGuest";
inline constexpr const char* ResumeSession = "/v1/accounts/resumeSession";
inline constexpr const char* SignUp = "/v1/accounts/signUp";
inline constexpr const char* SignIn = "/v1/accounts/signIn";
inline constexpr const char* SignInWithAccessCode = "/v1/accounts/signInWithAccessCode";
inline constexpr const char* LinkWithAccessCode = "/v1/accounts/linkWithAccessCode";
inline constexpr const char* DeleteAccount = "/v1/accounts/deleteAccount";
inline constexpr const char* EndSession = "/v1/accounts/endSession";
inline constexpr const char* GetPlayerName = "/v1/accounts/getPlayerName";
inline constexpr const char* UpdatePlayerName = "/v1/accounts/updatePlayerName";
inline constexpr const char* CreateLobby = "/v1/lobbies/create";
inline constexpr const char* JoinLobbyByCode = "/v1/lobbies/joinByCode";
inline constexpr const char* JoinLobbyById = "/v1/lobbies/joinById";
inline constexpr const char* QuickJoinLobby = "/v1/lobbies/quickJoin";
inline constexpr const char* QueryLobbies = "/v1/lobbies/query";
inline constexpr const char* UpdateLobby = "/v1/lobbies/update";
inline constexpr const char* UpdateLobbyPlayer = "/v1/lobbies/updatePlayer";
inline constexpr const char* LobbyHeartbeat = "/v1/lobbies/heartbeat";
inline constexpr const char* RemoveLobbyPlayer = "/v1/lobbies/removePlayer";
inline constexpr const char* DeleteLobby = "/v1/lobbies/delete";
inline constexpr const char* CreateAllocation = "/v1/relay/create";
inline constexpr const char* GetJoinCode = "/v1/relay/getJoinCode";
inline constexpr const char* JoinAllocation = "/v1/relay/join";
inline constexpr const char* LoadCloudItems = "/v1/cloudsave/loadAll";
inline constexpr const char* SaveCloudItems = "/v1/cloudsave/save";
}  // namespace routes

// Request and answer bodies beside the services' own types (SignInRecord, Lobby,
// QueryLobbiesOptions, Allocation, JoinAllocation), which are bodies as they stand.
struct EmptyBody {};
struct Credentials {
    std::string username;
    std::string password;
};
struct AccessCodeRequest {
    std::string provider;
    std::string code;
};
struct IdentitiesBody {
    std::vector<LinkedIdentity> identities;
};
struct GetPlayerNameRequest {
    bool generate = false;
};
// The answer of both name operations and the request of UpdatePlayerName.
struct PlayerNameBody {
    std::string name;
};
struct CreateLobbyRequest {
    std::string name;
    int maxPlayers = 0;
    CreateLobbyOptions options;
};
struct LobbyCodeRequest {
    std::string lobbyCode;
};
struct LobbyIdRequest {
    std::string lobbyId;
};
struct QuickJoinRequest {
    std::vector<QueryFilter> filters;
};
struct LobbiesBody {
    std::vector<Lobby> results;
};
struct UpdateLobbyRequest {
    std::string lobbyId;
    UpdateLobbyOptions options;
};
struct UpdatePlayerRequest {
    std::string lobbyId;
    std::string playerId;
    UpdatePlayerOptions options;
};
struct LobbyPlayerRequest {
    std::string lobbyId;
    std::string playerId;
};
struct CreateAllocationRequest {
    int maxConnections = 0;
    std::string address;
    uint16_t port = 0;
};
struct AllocationIdRequest {
    std::string allocationId;
};
// The answer of GetJoinCode and the request of Join.
struct JoinCodeBody {
    std::string joinCode;
};
struct CloudItemsBody {
    std::map<std::string, std::string> items;
};

// A refusal: {"error": {"service": "auth|lobby|relay|cloudsave|request|server", "code": N,
// "message": "..."}}. "server" errors are the server's own (a body that does not decode, an unknown
// route); their code is the HTTP status.
struct ErrorBody {
    std::string service;
    int code = 0;
    std::string message;
};

// Each body's JSON text.
std::string Encode(const EmptyBody& body);
std::string Encode(const Credentials& body);
std::string Encode(const AccessCodeRequest& body);
std::string Encode(const IdentitiesBody& body);
std::string Encode(const GetPlayerNameRequest& body);
std::string Encode(const PlayerNameBody& body);
std::string Encode(const backend::SignInRecord& body);
std::string Encode(const CreateLobbyRequest& body);
std::string Encode(const LobbyCodeRequest& body);
std::string Encode(const LobbyIdRequest& body);
std::string Encode(const QuickJoinRequest& body);
std::string Encode(const QueryLobbiesOptions& body);
std::string Encode(const Lobby& body);
std::string Encode(const LobbiesBody& body);
std::string Encode(const UpdateLobbyRequest& body);
std::string Encode(const UpdatePlayerRequest& body);
std::string Encode(const LobbyPlayerRequest& body);
std::string Encode(const CreateAllocationRequest& body);
std::string Encode(const AllocationIdRequest& body);
std::string Encode(const JoinCodeBody& body);
std::string Encode(const Allocation& body);
std::string Encode(const JoinAllocation& body);
std::string Encode(const CloudItemsBody& body);
std::string Encode(const ErrorBody& body);

// Parses a body's JSON text, checking every field's presence, type and range; throws BadJson.
void DecodeInto(std::string_view text, EmptyBody& out);
void DecodeInto(std::string_view text, Credentials& out);
void DecodeInto(std::string_view text, AccessCodeRequest& out);
void DecodeInto(std::string_view text, IdentitiesBody& out);
void DecodeInto(std::string_view text, GetPlayerNameRequest& out);
void DecodeInto(std::string_view text, PlayerNameBody& out);
void DecodeInto(std::string_view text, backend::SignInRecord& out);
void DecodeInto(std::string_view text, CreateLobbyRequest& out);
void DecodeInto(std::string_view text, LobbyCodeRequest& out);
void DecodeInto(std::string_view text, LobbyIdRequest& out);
void DecodeInto(std::string_view text, QuickJoinRequest& out);
void DecodeInto(std::string_view text, QueryLobbiesOptions& out);
void DecodeInto(std::string_view text, Lobby& out);
void DecodeInto(std::string_view text, LobbiesBody& out);
void DecodeInto(std::string_view text, UpdateLobbyRequest& out);
void DecodeInto(std::string_view text, UpdatePlayerRequest& out);
void DecodeInto(std::string_view text, LobbyPlayerRequest& out);
void DecodeInto(std::string_view text, CreateAllocationRequest& out);
void DecodeInto(std::string_view text, AllocationIdRequest& out);
void DecodeInto(std::string_view text, JoinCodeBody& out);
void DecodeInto(std::string_view text, Allocation& out);
void DecodeInto(std::string_view text, JoinAllocation& out);
void DecodeInto(std::string_view text, CloudItemsBody& out);
void DecodeInto(std::string_view text, ErrorBody& out);

template <class Body>
Body Decode(std::string_view text) {
    Body body;
    DecodeInto(text, body);
    return body;
}

// The error body of a services refusal, naming its service by the exception's type.
ErrorBody ErrorBodyOf(const RequestFailedException& error);
// Throws the refusal an error body describes: the same exception type, code and message.
[[noreturn]] void ThrowError(const ErrorBody& body);

}  // namespace services::remote
