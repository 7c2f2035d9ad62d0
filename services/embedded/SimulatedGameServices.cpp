#include "services/embedded/SimulatedGameServices.h"

#include "services/embedded/AccountStore.h"
#include "services/embedded/EmbeddedBackend.h"

namespace services::embedded {

SimulatedGameServices::SimulatedGameServices(engine::App& app, std::shared_ptr<EmbeddedBackend> backend,
                                             Clock clock, SimulatedGameServicesAccount account)
    : app_(app), backend_(std::move(backend)), clock_(std::move(clock)), account_(std::move(account)) {}

engine::Task<SignInStatus> SimulatedGameServices::Authenticate() {
    signedIn_ = account_.failWith == SignInStatus::Success;
    return engine::Task<SignInStatus>::FromResult(account_.failWith);
}

engine::Task<std::string> SimulatedGameServices::RequestServerSideAccess(bool) {
    if (!signedIn_) return engine::Task<std::string>::FromResult(std::string());
    return engine::RunOnWorker(app_, [backend = backend_, clock = clock_, userId = account_.userId] {
        return backend->accounts().IssueAccessCode(GameServicesProvider, userId, clock());
    });
}

engine::Task<bool> SimulatedGameServices::ReportScore(int64_t score, const std::string& leaderboardId) {
    if (!signedIn_) return engine::Task<bool>::FromResult(false);
    scores_[leaderboardId] = score;
    return engine::Task<bool>::FromResult(true);
}

int64_t SimulatedGameServices::ReportedScore(const std::string& leaderboardId) const {
    auto it = scores_.find(leaderboardId);
    return it == scores_.end() ? 0 : it->second;
}

}  // namespace services::embedded
