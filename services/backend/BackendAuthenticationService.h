#pragma once

#include <memory>
#include <string>

#include "services/AuthenticationService.h"
#include "services/backend/BackendCall.h"
#include "services/backend/SessionFile.h"

namespace services::backend {

struct SignInRecord;

// The sign-in service on a services back end. The session token lives in the client's data
// folder (SessionFile) and in memory; it is never logged. Main thread only.
class BackendAuthenticationService : public AuthenticationService {
public:
    BackendAuthenticationService(engine::App& app, std::shared_ptr<ServicesBackend> backend,
                                 const std::string& dataDir, Clock clock);
    ~BackendAuthenticationService() override;

    bool IsSignedIn() const override { return shared_->session->signedIn; }
    bool SessionTokenExists() const override;
    std::string PlayerId() const override { return shared_->session->playerId; }
    std::vector<LinkedIdentity> LinkedIdentities() const override { return shared_->session->identities; }

    engine::Task<void> SignInAnonymously() override;
    engine::Task<void> SignInWithUsernamePassword(const std::string& username,
                                                  const std::string& password) override;
    engine::Task<void> SignUpWithUsernamePassword(const std::string& username,
                                                  const std::string& password) override;
    engine::Task<void> SignInWithGameServices(const std::string& serverAccessCode) override;
    engine::Task<void> LinkWithGameServices(const std::string& serverAccessCode) override;
    engine::Task<void> DeleteAccount() override;
    engine::Task<std::string> GetPlayerName(bool autoGenerate) override;
    engine::Task<std::string> UpdatePlayerName(const std::string& name) override;
    void SignOut(bool clearCredentials) override;

    // The session the other services act for.
    const std::shared_ptr<SessionState>& session() const { return shared_->session; }

private:
    // State that work finishing on the main thread may reach after this object is gone.
    struct Shared {
        BackendAuthenticationService* service = nullptr;  // null once destroyed
        std::shared_ptr<SessionState> session = std::make_shared<SessionState>();
        SessionFile file;
        explicit Shared(const std::string& dataDir) : file(dataDir) {}
    };

    engine::Task<void> SignInWith(std::function<SignInRecord()> work, bool resumingStoredSession);
    // Fails at once when nobody is signed in.
    bool RequireSignedIn(std::exception_ptr& error) const;
    void EndSessionInBackground(const std::string& token);

    engine::App& app_;
    std::shared_ptr<ServicesBackend> backend_;
    Clock clock_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace services::backend
