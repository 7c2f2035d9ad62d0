#pragma once

#include <map>
#include <memory>
#include <string>

#include "services/GameServices.h"
#include "services/embedded/BackendCall.h"

namespace services::embedded {

class EmbeddedBackend;

// A game-services account for tests, backed by the embedded back end: its sign-ins succeed (or
// answer `failWith`), and its server access codes are minted by the back end so that our sign-in
// service can redeem them for the account `userId`.
struct SimulatedGameServicesAccount {
    std::string userId;
    std::string displayName;
    SignInStatus failWith = SignInStatus::Success;  // anything else: sign-ins fail with it
};

class SimulatedGameServices : public GameServices {
public:
    SimulatedGameServices(engine::App& app, std::shared_ptr<EmbeddedBackend> backend, Clock clock,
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
    std::shared_ptr<EmbeddedBackend> backend_;
    Clock clock_;
    SimulatedGameServicesAccount account_;
    bool signedIn_ = false;
    std::map<std::string, int64_t> scores_;
};

}  // namespace services::embedded
