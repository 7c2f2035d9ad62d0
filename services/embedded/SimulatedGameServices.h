#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "services/GameServices.h"
#include "services/backend/BackendCall.h"

namespace services::embedded {

using backend::Clock;

// Mints a one-use access code for an external account of the game services, as their server does
// (the operator side of a back end, never reachable from clients).
using AccessCodeMinter = std::function<std::string(const std::string& externalId, double now)>;

// The minter of a back end that keeps its accounts in an AccountStore (the embedded one, or a
// services server's database); the minter keeps the back end alive.
template <class Backend>
AccessCodeMinter MinterOf(std::shared_ptr<Backend> backend) {
    return [backend](const std::string& externalId, double now) {
        return backend->accounts().IssueAccessCode(GameServicesProvider, externalId, now);
    };
}

// The minter of `backend`, which must be the embedded back end (as the one Services makes by default).
AccessCodeMinter EmbeddedMinterOf(const std::shared_ptr<backend::ServicesBackend>& backend);

// A game-services account for tests: its sign-ins succeed (or answer `failWith`), and its server
// access codes are minted by the back end so that our sign-in service can redeem them for the
// account `userId`.
struct SimulatedGameServicesAccount {
    std::string userId;
    std::string displayName;
    SignInStatus failWith = SignInStatus::Success;  // anything else: sign-ins fail with it
};

class SimulatedGameServices : public GameServices {
public:
    SimulatedGameServices(engine::App& app, AccessCodeMinter mint, Clock clock,
                          SimulatedGameServicesAccount account);

    void Activate() override {}
    engine::Task<SignInStatus> Authenticate() override;
    engine::Task<SignInStatus> ManuallyAuthenticate() override { return Authenticate(); }
    bool IsAuthenticated() const override { return signedIn_; }
    std::string UserDisplayName() const override { return signedIn_ ? account_.displayName : std::string(); }
    engine::Task<std::string> RequestServerSideAccess(bool forceRefreshToken) override;
    void ShowLeaderboardUI() override {}
    engine::Task<bool> ReportScore(int64_t score, const std::string& leaderboardId) override;

    // The last score reported per leaderboard (for tests).
    int64_t ReportedScore(const std::string& leaderboardId) const;

private:
    engine::App& app_;
    AccessCodeMinter mint_;
    Clock clock_;
    SimulatedGameServicesAccount account_;
    bool signedIn_ = false;
    std::map<std::string, int64_t> scores_;
};

}  // namespace services::embedded
