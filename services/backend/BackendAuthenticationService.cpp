/*
 * Signs players up, in and out against the back end's account store and keeps the resulting
 * session in memory and in the data folder. Each way of signing in wraps one account operation in
 * a closure for SignInWith, which runs it on a worker thread and applies the record on the main
 * thread. Completions reach the state through shared_, so one that finishes late can still update
 * the session and the file. Linking and account deletion copy the token first and compare it again
 * at the end, because the player may have signed out meanwhile.
 */
#include "services/backend/BackendAuthenticationService.h"

#include "engine/log/Log.h"
#include "services/Exceptions.h"

namespace services::backend {

namespace {

using Code = AuthenticationErrorCode;

// Gives an exception_ptr for a failed task, so an early refusal reaches the caller through the
// task, like a failure on the worker, and not as a throw from the call.
std::exception_ptr AuthError(Code code, const std::string& message) {
    return std::make_exception_ptr(AuthenticationException(code, message));
}

// A database failure reaches sign-in callers as a request failure, not as a sign-in error.
auto MapBackendUnavailable(engine::Log* log) {
    // Captures the log and not the service, because the handler runs on a worker thread and the
    // service may be destroyed by then.
    return [log](const BackendUnavailable& e) {
        log->Warning(std::string("Sign-in service unavailable: ") + e.what());
        throw RequestFailedException(int(CommonErrorCode::ServiceUnavailable),
                                     "The sign-in service is unavailable.");
    };
}

}  // namespace

BackendAuthenticationService::BackendAuthenticationService(engine::App& app,
                                                           std::shared_ptr<ServicesBackend> backend,
                                                           const std::string& dataDir, Clock clock)
    : app_(app),
      backend_(std::move(backend)),
      clock_(std::move(clock)),
      shared_(std::make_shared<Shared>(dataDir)) {
    shared_->service = this;
}

BackendAuthenticationService::~BackendAuthenticationService() {
    // From here on, completions still update the session and the file but raise no events. They
    // run on the main thread, as this destructor does, so the pointer needs no lock.
    shared_->service = nullptr;
}

bool BackendAuthenticationService::SessionTokenExists() const {
    // Asks the file, not the session in memory: a stored token outlives SignOut(false), so this
    // can be true while IsSignedIn() is false.
    return shared_->file.Read().has_value();
}

// `work` runs on a worker thread, so it must own copies of what it needs and leave the session
// alone. `resumingStoredSession` says that the token came from the file: the file is then cleared
// if the token is rejected, and not rewritten on success.
engine::Task<void> BackendAuthenticationService::SignInWith(std::function<SignInRecord()> work,
                                                            bool resumingStoredSession) {
    SessionState& session = *shared_->session;
    if (session.signedIn)
        return engine::Task<void>::FromException(
            AuthError(Code::AlreadySignedIn, "The player is already signed in."));
    if (session.signingIn)
        return engine::Task<void>::FromException(
            AuthError(Code::SignInInProgress, "A sign-in is already in progress."));
    // Set before the work is queued, so that a second sign-in made meanwhile is refused above.
    session.signingIn = true;

    auto mapError = MapBackendUnavailable(&app_.log());
    auto guarded = [work, mapError]() -> SignInRecord {
        try {
            return work();
        } catch (const BackendUnavailable& e) {
            mapError(e);
            // Not reached while mapError always throws; if a mapper returned, the original
            // exception would travel on.
            throw;
        }
    };
    engine::Log* log = &app_.log();
    return RunThenFinish<void>(
        app_, guarded, [shared = shared_, log, resumingStoredSession](Outcome<SignInRecord>& outcome) {
            SessionState& session = *shared->session;
            // Cleared before Get() can throw; otherwise one failed sign-in would make every later
            // one fail with SignInInProgress.
            session.signingIn = false;
            try {
                // Rethrows what the worker threw. An unavailable service arrives as
                // RequestFailedException, so an outage leaves the stored token in place.
                outcome.Get();
            } catch (const AuthenticationException& e) {
                // A stored session that the service no longer knows is useless: forget it, so the
                // next guest sign-in starts a fresh account.
                if (resumingStoredSession && e.code() == Code::InvalidSessionToken) shared->file.Clear();
                throw;
            }
            SignInRecord& record = outcome.Get();
            // A failed write does not fail the sign-in: the session still works from memory.
            if (!resumingStoredSession && !shared->file.Write(record.sessionToken))
                log->Warning("Could not store the session in the data folder; the next start signs in anew.");
            session.signedIn = true;
            session.playerId = record.playerId;
            session.token = record.sessionToken;
            session.identities = record.identities;
            log->Info("Signed in player " + record.playerId);
            // Raised after the fields are set, so handlers already see the new player; the task
            // completes after this.
            if (shared->service) shared->service->signedIn.Raise();
        });
}

// A token in the file resumes that session and no guest is made. There is no fallback within the
// call: a rejected token fails the task.
engine::Task<void> BackendAuthenticationService::SignInAnonymously() {
    auto backend = backend_;
    auto clock = clock_;
    std::optional<std::string> stored = shared_->file.Read();
    if (stored) {
        std::string token = *stored;
        return SignInWith([backend, token] { return backend->accounts().ResumeSession(token); }, true);
    }
    return SignInWith([backend, clock] { return backend->accounts().CreateGuest(clock()); }, false);
}

engine::Task<void> BackendAuthenticationService::SignInWithUsernamePassword(const std::string& username,
                                                                            const std::string& password) {
    auto backend = backend_;
    auto clock = clock_;
    // Passing false lets the new token replace the one in the file, for instance that of a guest
    // session kept by SignOut(false).
    return SignInWith([backend, clock, username,
                       password] { return backend->accounts().SignIn(username, password, clock()); },
                      false);
}

engine::Task<void> BackendAuthenticationService::SignUpWithUsernamePassword(const std::string& username,
                                                                            const std::string& password) {
    auto backend = backend_;
    auto clock = clock_;
    return SignInWith([backend, clock, username,
                       password] { return backend->accounts().SignUp(username, password, clock()); },
                      false);
}

// Starts a session of its own, whereas LinkWithGameServices uses the same provider to add an
// identity to the current one.
engine::Task<void> BackendAuthenticationService::SignInWithGameServices(const std::string& serverAccessCode) {
    auto backend = backend_;
    auto clock = clock_;
    return SignInWith(
        [backend, clock, serverAccessCode] {
            return backend->accounts().SignInWithAccessCode(GameServicesProvider, serverAccessCode, clock());
        },
        false);
}

// On failure, fills `error` for the caller to put in a failed task of its own result type; on
// success, leaves it untouched.
bool BackendAuthenticationService::RequireSignedIn(std::exception_ptr& error) const {
    if (shared_->session->signedIn) return true;
    error = AuthError(Code::NotSignedIn, "No player is signed in.");
    return false;
}

engine::Task<void> BackendAuthenticationService::LinkWithGameServices(const std::string& serverAccessCode) {
    std::exception_ptr error;
    if (!RequireSignedIn(error)) return engine::Task<void>::FromException(error);
    auto backend = backend_;
    auto clock = clock_;
    std::string token = shared_->session->token;
    auto work = [backend, clock, token, serverAccessCode] {
        return backend->accounts().LinkWithAccessCode(token, GameServicesProvider, serverAccessCode, clock());
    };
    auto mapError = MapBackendUnavailable(&app_.log());
    return RunThenFinish<void>(
        app_,
        [work, mapError] {
            try {
                return work();
            } catch (const BackendUnavailable& e) {
                mapError(e);
                throw;
            }
        },
        [session = shared_->session, token](Outcome<std::vector<LinkedIdentity>>& outcome) {
            // Get() comes first, so a failed link fails the task and leaves the known identities
            // as they were.
            auto& identities = outcome.Get();
            // The returned list replaces the old one, but only if the same session is still
            // current. After a sign-out or a change of player it is dropped, and the task still
            // succeeds.
            if (session->signedIn && session->token == token) session->identities = identities;
        });
}

engine::Task<void> BackendAuthenticationService::DeleteAccount() {
    std::exception_ptr error;
    if (!RequireSignedIn(error)) return engine::Task<void>::FromException(error);
    auto backend = backend_;
    std::string token = shared_->session->token;
    auto mapError = MapBackendUnavailable(&app_.log());
    engine::Log* log = &app_.log();
    return RunThenFinish<void>(
        app_,
        [backend, token, mapError] {
            try {
                backend->accounts().DeleteAccount(token);
            } catch (const BackendUnavailable& e) {
                mapError(e);
                throw;
            }
        },
        [shared = shared_, token, log](Outcome<void>& outcome) {
            outcome.Get();
            log->Info("Deleted the signed-in account");
            SessionState& session = *shared->session;
            // The account is gone whatever happened here meanwhile; its session with it.
            if (shared->file.Read() == token) shared->file.Clear();
            // If the player moved from token A to token B while A's account was being deleted, the
            // session does not match A: B stays signed in and signedOut is not raised.
            if (!session.signedIn || session.token != token) return;
            // A full reset loses no signingIn flag, because SignInWith refuses to start while a
            // player is signed in.
            session = SessionState{};
            if (shared->service) shared->service->signedOut.Raise();
        });
}

engine::Task<std::string> BackendAuthenticationService::GetPlayerName(bool autoGenerate) {
    std::exception_ptr error;
    if (!RequireSignedIn(error)) return engine::Task<std::string>::FromException(error);
    auto backend = backend_;
    std::string token = shared_->session->token;
    // The name is not kept in the session, so no completion step is needed and the worker's result
    // goes straight to the task.
    return RunOnBackend(
        app_,
        [backend, token, autoGenerate] { return backend->accounts().GetPlayerName(token, autoGenerate); },
        MapBackendUnavailable(&app_.log()));
}

engine::Task<std::string> BackendAuthenticationService::UpdatePlayerName(const std::string& name) {
    std::exception_ptr error;
    if (!RequireSignedIn(error)) return engine::Task<std::string>::FromException(error);
    auto backend = backend_;
    std::string token = shared_->session->token;
    return RunOnBackend(
        app_, [backend, token, name] { return backend->accounts().UpdatePlayerName(token, name); },
        MapBackendUnavailable(&app_.log()));
}

void BackendAuthenticationService::EndSessionInBackground(const std::string& token) {
    engine::Log* log = &app_.log();
    // Nobody waits for this job, so a failure is only logged. It holds its own share of the back
    // end, which therefore lives until the job ends.
    app_.workers().Submit([backend = backend_, token, log] {
        try {
            backend->accounts().EndSession(token);
        } catch (const std::exception& e) {
            log->Warning(std::string("Could not end the session at the service: ") + e.what());
        }
    });
}

void BackendAuthenticationService::SignOut(bool clearCredentials) {
    SessionState& session = *shared_->session;
    if (clearCredentials) {
        // End the session at the service too, so the token is worthless even if a copy survived.
        std::optional<std::string> stored = shared_->file.Read();
        if (stored) EndSessionInBackground(*stored);
        // An empty `stored` is unequal to any token, so a session that was never written to the
        // file is ended too. With A stored and A signed in, one call is enough; with A stored and
        // B signed in, both are ended.
        if (session.signedIn && session.token != stored) EndSessionInBackground(session.token);
        shared_->file.Clear();
    }
    // Stored credentials are cleared above even when nobody is signed in, but the event is raised
    // only when a session really ends.
    if (!session.signedIn) return;
    // The reset would also clear signingIn and let a second sign-in start beside a running one, so
    // the flag is carried over.
    bool signingIn = session.signingIn;
    session = SessionState{};
    session.signingIn = signingIn;
    app_.log().Info("Signed out");
    signedOut.Raise();
}

}  // namespace services::backend
