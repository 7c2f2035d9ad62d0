#pragma once

#include "services/GameServices.h"

namespace services {

// Game services on the desktop build: not available. Sign-ins answer NotAvailable at once.
class DesktopGameServices : public GameServices {
public:
    void Activate() override {}
    engine::Task<SignInStatus> Authenticate() override;
    engine::Task<SignInStatus> ManuallyAuthenticate() override;
    bool IsAuthenticated() const override { return false; }
    std::string UserDisplayName() const override { return {}; }
    engine::Task<std::string> RequestServerSideAccess(bool forceRefreshToken) override;
    void ShowLeaderboardUI() override {}
    engine::Task<bool> ReportScore(int64_t score, const std::string& leaderboardId) override;
};

}  // namespace services
