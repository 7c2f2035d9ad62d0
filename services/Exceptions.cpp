/*
 * Turns the numeric codes that service exceptions carry into readable names. The sign-in lookup
 * takes a plain int, the form in which the base exception stores every code, while the lobby and
 * relay lookups take their enums and serve the ReasonName methods of their exceptions. They also
 * differ on codes without a name: sign-in answers a fixed word, the other two the number itself.
 */
#include "services/Exceptions.h"

namespace services {

std::string_view AuthenticationErrorName(int code) {
    // The enum has int as its fixed underlying type, so casting any int is well defined: 21004
    // gives "AlreadySignedIn", while 16004, a lobby code, matches no case.
    switch (static_cast<AuthenticationErrorCode>(code)) {
        case AuthenticationErrorCode::InvalidParameters:
            return "InvalidParameters";
        case AuthenticationErrorCode::SignInInProgress:
            return "SignInInProgress";
        case AuthenticationErrorCode::NotSignedIn:
            return "NotSignedIn";
        case AuthenticationErrorCode::AlreadySignedIn:
            return "AlreadySignedIn";
        case AuthenticationErrorCode::AlreadyLinked:
            return "AlreadyLinked";
        case AuthenticationErrorCode::BannedUser:
            return "BannedUser";
        case AuthenticationErrorCode::InvalidSessionToken:
            return "InvalidSessionToken";
        case AuthenticationErrorCode::InvalidCredentials:
            return "InvalidCredentials";
        case AuthenticationErrorCode::UsernameTaken:
            return "UsernameTaken";
        case AuthenticationErrorCode::TooManyAttempts:
            return "TooManyAttempts";
    }
    // The number is lost here, so a caller that needs it must report the code as well.
    return "Unknown";
}

// Returns an owned string because the fallback text is built at run time; a view of it would
// dangle.
std::string LobbyExceptionReasonName(LobbyExceptionReason reason) {
    switch (reason) {
        case LobbyExceptionReason::BadRequest:
            return "BadRequest";
        case LobbyExceptionReason::LobbyNotFound:
            return "LobbyNotFound";
        case LobbyExceptionReason::PlayerNotFound:
            return "PlayerNotFound";
        case LobbyExceptionReason::Forbidden:
            return "Forbidden";
        case LobbyExceptionReason::LobbyFull:
            return "LobbyFull";
        case LobbyExceptionReason::LobbyLocked:
            return "LobbyLocked";
        case LobbyExceptionReason::NoOpenLobbies:
            return "NoOpenLobbies";
        case LobbyExceptionReason::Unauthorized:
            return "Unauthorized";
        case LobbyExceptionReason::InvalidJoinCode:
            return "InvalidJoinCode";
        case LobbyExceptionReason::NetworkError:
            return "NetworkError";
        case LobbyExceptionReason::UnknownError:
            return "UnknownError";
    }
    // For example, 16008 has no enumerator and comes back as "16008".
    return std::to_string(static_cast<int>(reason));
}

// Some names equal lobby ones: 15003 and 16003 both give "Forbidden", so the name alone does not
// identify the service.
std::string RelayExceptionReasonName(RelayExceptionReason reason) {
    switch (reason) {
        case RelayExceptionReason::InvalidArgument:
            return "InvalidArgument";
        case RelayExceptionReason::Unauthorized:
            return "Unauthorized";
        case RelayExceptionReason::Forbidden:
            return "Forbidden";
        case RelayExceptionReason::AllocationNotFound:
            return "AllocationNotFound";
        case RelayExceptionReason::JoinCodeNotFound:
            return "JoinCodeNotFound";
        case RelayExceptionReason::NetworkError:
            return "NetworkError";
        case RelayExceptionReason::UnknownError:
            return "UnknownError";
    }
    return std::to_string(static_cast<int>(reason));
}

}  // namespace services
