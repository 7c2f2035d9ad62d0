#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Task.h"

namespace services {

enum class SignInStatus { Success, Canceled, InternalError, NotAvailable };

// Enumerator name of a status ("NotAvailable").
std::string_view SignInStatusName(SignInStatus status);

// The phone store's game services: their own sign-in, a server access code for our sign-in
// service, the user's name, and the leaderboard. Main thread only; results resume there. On the
// desktop build they are not available: sign-ins answer NotAvailable, there is no user and no code,
// and scores are not reported.
class GameServices {
public:
    virtual ~GameServices() = default;

    virtual void Activate() = 0;
    // Silent sign-in (no user interface).
    virtual engine::Task<SignInStatus> Authenticate() = 0;
    // Interactive sign-in.
    virtual engine::Task<SignInStatus> ManuallyAuthenticate() = 0;
    virtual bool IsAuthenticated() const = 0;
    // The signed-in user's display name; empty when nobody is signed in.
    virtual std::string UserDisplayName() const = 0;
    // A one-use code that our sign-in service exchanges for the user's identity; empty when nobody
    // is signed in. The code is a credential: never log or show it.
    virtual engine::Task<std::string> RequestServerSideAccess(bool forceRefreshToken) = 0;
    virtual void ShowLeaderboardUI() = 0;
    // Reports a score to a leaderboard; true when it was recorded.
    virtual engine::Task<bool> ReportScore(int64_t score, const std::string& leaderboardId) = 0;
};

}  // namespace services
