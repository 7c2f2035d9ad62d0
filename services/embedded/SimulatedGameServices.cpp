/*
 * Stands in for a game-services account with scripted answers. Authenticate sets `signedIn_`,
 * which gates access codes and score reports: until it succeeds they yield an empty string and
 * false.
 */
#include "services/embedded/SimulatedGameServices.h"

#include "engine/Assert.h"
#include "services/embedded/EmbeddedBackend.h"

namespace services::embedded {

AccessCodeMinter EmbeddedMinterOf(const std::shared_ptr<backend::ServicesBackend>& backend) {
    auto embedded = std::dynamic_pointer_cast<EmbeddedBackend>(backend);
    ENGINE_ASSERT(embedded != nullptr, "simulated game services: the back end is not the embedded one");
    return MinterOf(std::move(embedded));
}

SimulatedGameServices::SimulatedGameServices(engine::App& app, AccessCodeMinter mint, Clock clock,
                                             SimulatedGameServicesAccount account)
    : app_(app), mint_(std::move(mint)), clock_(std::move(clock)), account_(std::move(account)) {}

engine::Task<SignInStatus> SimulatedGameServices::Authenticate() {
    signedIn_ = account_.failWith == SignInStatus::Success;
    return engine::Task<SignInStatus>::FromResult(account_.failWith);
}

engine::Task<std::string> SimulatedGameServices::RequestServerSideAccess(bool) {
    if (!signedIn_) return engine::Task<std::string>::FromResult(std::string());
    // The lambda captures copies, not `this`, so the worker shares no members with this object and
    // does not need it to stay alive.
    return engine::RunOnWorker(
        app_, [mint = mint_, clock = clock_, userId = account_.userId] { return mint(userId, clock()); });
}

engine::Task<bool> SimulatedGameServices::ReportScore(int64_t score, const std::string& leaderboardId) {
    if (!signedIn_) return engine::Task<bool>::FromResult(false);
    // Overwrites without comparing: reporting 90 and then 50 leaves 50.
    scores_[leaderboardId] = score;
    return engine::Task<bool>::FromResult(true);
}

int64_t SimulatedGameServices::ReportedScore(const std::string& leaderboardId) const {
    auto it = scores_.find(leaderboardId);
    // A result of 0 means either that nothing was reported or that the score was 0.
    return it == scores_.end() ? 0 : it->second;
}

}  // namespace services::embedded
