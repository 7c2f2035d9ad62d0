#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace services {

// Codes shared by every service for failures that are not specific to one of them.
enum class CommonErrorCode : int {
    Unknown = 0,
    ServiceUnavailable = 1,  // the back end could not be reached or could not answer
    InvalidRequest = 2,
};

// A request to an online service failed. Base of every service's own exception, so a caller that
// catches several kinds must catch the specific ones first (AuthenticationException before this).
class RequestFailedException : public std::runtime_error {
public:
    RequestFailedException(int errorCode, const std::string& message)
        : std::runtime_error(message), errorCode_(errorCode) {}

    int errorCode() const { return errorCode_; }
    std::string message() const { return what(); }

private:
    int errorCode_;
};

// Error codes of the sign-in service (AuthenticationException::errorCode()).
enum class AuthenticationErrorCode : int {
    InvalidParameters = 21001,    // a malformed username, password, name or code
    SignInInProgress = 21002,     // another sign-in of this client has not finished yet
    NotSignedIn = 21003,          // the operation needs a signed-in player
    AlreadySignedIn = 21004,      // a sign-in was asked for while a player is signed in
    AlreadyLinked = 21005,        // the external identity belongs to another account
    BannedUser = 21006,           // the account is banned
    InvalidSessionToken = 21007,  // the stored session is unknown, revoked or its account is gone
    InvalidCredentials = 21008,   // wrong username or password, or an unusable access code
    UsernameTaken = 21009,        // registration with a username that is in use
    TooManyAttempts = 21010,      // too many failed sign-ins of this username lately; try again later
};

// Enumerator name of a sign-in error code ("AlreadySignedIn"), or "Unknown".
std::string_view AuthenticationErrorName(int code);

// A sign-in service failure with one of AuthenticationErrorCode.
class AuthenticationException : public RequestFailedException {
public:
    AuthenticationException(AuthenticationErrorCode code, const std::string& message)
        : RequestFailedException(static_cast<int>(code), message) {}
    AuthenticationErrorCode code() const { return static_cast<AuthenticationErrorCode>(errorCode()); }
};

// Reasons of a lobby service failure.
enum class LobbyExceptionReason : int {
    BadRequest = 16000,      // an argument is out of range or malformed
    LobbyNotFound = 16001,   // no such lobby (or it expired without a heartbeat)
    PlayerNotFound = 16002,  // the player is not a member of the lobby
    Forbidden = 16003,       // the caller may not do this (only the host changes a lobby)
    LobbyFull = 16004,
    LobbyLocked = 16005,
    NoOpenLobbies = 16006,  // quick join found nothing matching
    Unauthorized = 16007,   // no signed-in player, or the session is no longer valid
    InvalidJoinCode = 16010,
    NetworkError = 16998,  // the service could not be reached
    UnknownError = 16999,
};

// Enumerator name of a lobby reason ("LobbyFull"); the number as text for codes without a name.
std::string LobbyExceptionReasonName(LobbyExceptionReason reason);

class LobbyServiceException : public RequestFailedException {
public:
    LobbyServiceException(LobbyExceptionReason reason, const std::string& message)
        : RequestFailedException(static_cast<int>(reason), message) {}
    LobbyExceptionReason reason() const { return static_cast<LobbyExceptionReason>(errorCode()); }
    std::string ReasonName() const { return LobbyExceptionReasonName(reason()); }
};

// Reasons of a relay service failure.
enum class RelayExceptionReason : int {
    InvalidArgument = 15001,
    Unauthorized = 15002,  // no signed-in player, or the session is no longer valid
    Forbidden = 15003,     // the allocation belongs to another player
    AllocationNotFound = 15004,
    JoinCodeNotFound = 15009,
    NetworkError = 15998,
    UnknownError = 15999,
};

std::string RelayExceptionReasonName(RelayExceptionReason reason);

class RelayServiceException : public RequestFailedException {
public:
    RelayServiceException(RelayExceptionReason reason, const std::string& message)
        : RequestFailedException(static_cast<int>(reason), message) {}
    RelayExceptionReason reason() const { return static_cast<RelayExceptionReason>(errorCode()); }
    std::string ReasonName() const { return RelayExceptionReasonName(reason()); }
};

// Error codes of the cloud save service.
enum class CloudSaveErrorCode : int {
    InvalidArgument = 18001,  // a malformed key, too many items or a value too large
    Unauthorized = 18002,     // no signed-in player, or the session is no longer valid
    ServiceUnavailable = 18998,
};

class CloudSaveException : public RequestFailedException {
public:
    CloudSaveException(CloudSaveErrorCode code, const std::string& message)
        : RequestFailedException(static_cast<int>(code), message) {}
    CloudSaveErrorCode code() const { return static_cast<CloudSaveErrorCode>(errorCode()); }
};

}  // namespace services
