/*
 * Serves the services back end over HTTP or HTTPS. A POST's path picks an operation from a table;
 * the operation decodes the JSON body, calls the back end and encodes the result, and exceptions
 * become an error status and body. Start binds the socket on the caller's thread, then gives the
 * accept loop a thread of its own, which Stop ends and joins. Requests run on httplib's pool
 * threads, so several may use the back end, the clock and the log at once. The public class only
 * forwards to Impl.
 */
#include "server/ServicesHttpServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "services/backend/ServicesBackend.h"
#include "services/remote/BackendJson.h"

namespace server {

namespace {

using services::backend::ServicesBackend;
namespace remote = services::remote;
namespace routes = services::remote::routes;

// Longest session token accepted in the Authorization header; real ones are far shorter.
constexpr size_t MaxTokenLength = 512;

// What one route does: runs its operation for `token` on the back end and answers the body text.
using Operation = std::function<std::string(ServicesBackend&, const std::string& token,
                                            const std::string& body, double now)>;

// A route whose request decodes to `Request` and whose operation answers a body.
template <class Request, class Run>
Operation Route(Run run) {
    // The body is decoded before `run` is entered, so a malformed one throws without reaching the
    // back end. The type `run` returns must be one that Encode accepts.
    return [run](ServicesBackend& backend, const std::string& token, const std::string& body, double now) {
        return remote::Encode(run(backend, token, remote::Decode<Request>(body), now));
    };
}

// Builds the table from path to operation. The operations that start a session ignore the token;
// the others hand it to the back end, which decides whether it is good. A new route's path must
// also fit the pattern registered in Configure, or its requests never reach Serve.
std::map<std::string, Operation> Operations() {
    using namespace remote;
    using Backend = ServicesBackend;
    using Token = const std::string&;
    return {
        {routes::CreateGuest, Route<EmptyBody>([](Backend& b, Token, const EmptyBody&, double now) {
             return b.accounts().CreateGuest(now);
         })},
        {routes::ResumeSession, Route<EmptyBody>([](Backend& b, Token t, const EmptyBody&, double) {
             return b.accounts().ResumeSession(t);
         })},
        {routes::SignUp, Route<Credentials>([](Backend& b, Token, const Credentials& r, double now) {
             return b.accounts().SignUp(r.username, r.password, now);
         })},
        {routes::SignIn, Route<Credentials>([](Backend& b, Token, const Credentials& r, double now) {
             return b.accounts().SignIn(r.username, r.password, now);
         })},
        {routes::SignInWithAccessCode,
         Route<AccessCodeRequest>([](Backend& b, Token, const AccessCodeRequest& r, double now) {
             return b.accounts().SignInWithAccessCode(r.provider, r.code, now);
         })},
        {routes::LinkWithAccessCode,
         Route<AccessCodeRequest>([](Backend& b, Token t, const AccessCodeRequest& r, double now) {
             return IdentitiesBody{b.accounts().LinkWithAccessCode(t, r.provider, r.code, now)};
         })},
        {routes::DeleteAccount, Route<EmptyBody>([](Backend& b, Token t, const EmptyBody&, double) {
             b.accounts().DeleteAccount(t);
             // Route encodes whatever the lambda returns, so an operation with nothing to report
             // returns an empty body.
             return EmptyBody{};
         })},
        {routes::EndSession, Route<EmptyBody>([](Backend& b, Token t, const EmptyBody&, double) {
             b.accounts().EndSession(t);
             return EmptyBody{};
         })},
        {routes::GetPlayerName,
         Route<GetPlayerNameRequest>([](Backend& b, Token t, const GetPlayerNameRequest& r, double) {
             return PlayerNameBody{b.accounts().GetPlayerName(t, r.generate)};
         })},
        {routes::UpdatePlayerName,
         Route<PlayerNameBody>([](Backend& b, Token t, const PlayerNameBody& r, double) {
             // Answers the name the back end returned, not the one the request carried.
             return PlayerNameBody{b.accounts().UpdatePlayerName(t, r.name)};
         })},
        {routes::CreateLobby,
         Route<CreateLobbyRequest>([](Backend& b, Token t, const CreateLobbyRequest& r, double now) {
             return b.lobbies().Create(t, r.name, r.maxPlayers, r.options, now);
         })},
        {routes::JoinLobbyByCode,
         Route<LobbyCodeRequest>([](Backend& b, Token t, const LobbyCodeRequest& r, double now) {
             return b.lobbies().JoinByCode(t, r.lobbyCode, now);
         })},
        {routes::JoinLobbyById,
         Route<LobbyIdRequest>([](Backend& b, Token t, const LobbyIdRequest& r, double now) {
             return b.lobbies().JoinById(t, r.lobbyId, now);
         })},
        {routes::QuickJoinLobby,
         Route<QuickJoinRequest>([](Backend& b, Token t, const QuickJoinRequest& r, double now) {
             return b.lobbies().QuickJoin(t, r.filters, now);
         })},
        {routes::QueryLobbies, Route<services::QueryLobbiesOptions>(
                                   [](Backend& b, Token t, const services::QueryLobbiesOptions& r,
                                      double now) { return LobbiesBody{b.lobbies().Query(t, r, now)}; })},
        {routes::UpdateLobby,
         Route<UpdateLobbyRequest>([](Backend& b, Token t, const UpdateLobbyRequest& r, double now) {
             return b.lobbies().Update(t, r.lobbyId, r.options, now);
         })},
        {routes::UpdateLobbyPlayer,
         Route<UpdatePlayerRequest>([](Backend& b, Token t, const UpdatePlayerRequest& r, double now) {
             return b.lobbies().UpdatePlayer(t, r.lobbyId, r.playerId, r.options, now);
         })},
        {routes::LobbyHeartbeat,
         Route<LobbyIdRequest>([](Backend& b, Token t, const LobbyIdRequest& r, double now) {
             b.lobbies().Heartbeat(t, r.lobbyId, now);
             return EmptyBody{};
         })},
        {routes::RemoveLobbyPlayer,
         Route<LobbyPlayerRequest>([](Backend& b, Token t, const LobbyPlayerRequest& r, double now) {
             b.lobbies().RemovePlayer(t, r.lobbyId, r.playerId, now);
             return EmptyBody{};
         })},
        {routes::DeleteLobby,
         Route<LobbyIdRequest>([](Backend& b, Token t, const LobbyIdRequest& r, double now) {
             b.lobbies().Delete(t, r.lobbyId, now);
             return EmptyBody{};
         })},
        {routes::CreateAllocation, Route<CreateAllocationRequest>(
                                       [](Backend& b, Token t, const CreateAllocationRequest& r, double now) {
                                           return b.relay().Create(t, r.maxConnections, r.address, r.port,
                                                                   now);
                                       })},
        {routes::GetJoinCode,
         Route<AllocationIdRequest>([](Backend& b, Token t, const AllocationIdRequest& r, double now) {
             return JoinCodeBody{b.relay().GetJoinCode(t, r.allocationId, now)};
         })},
        {routes::JoinAllocation,
         Route<JoinCodeBody>([](Backend& b, Token t, const JoinCodeBody& r, double now) {
             // The request has the same type as GetJoinCode's answer.
             return b.relay().Join(t, r.joinCode, now);
         })},
        {routes::LoadCloudItems, Route<EmptyBody>([](Backend& b, Token t, const EmptyBody&, double) {
             return CloudItemsBody{b.cloudSaves().LoadAll(t)};
         })},
        {routes::SaveCloudItems,
         Route<CloudItemsBody>([](Backend& b, Token t, const CloudItemsBody& r, double now) {
             b.cloudSaves().Save(t, r.items, now);
             return EmptyBody{};
         })},
    };
}

// The HTTP status of a services refusal.
int StatusOf(const services::RequestFailedException& error) {
    using namespace services;
    // The exception's dynamic type picks the block. For example, a lobby refusal with LobbyFull
    // fails this cast, matches the next one and gives 409.
    if (auto* auth = dynamic_cast<const AuthenticationException*>(&error)) {
        switch (auth->code()) {
            case AuthenticationErrorCode::NotSignedIn:
            case AuthenticationErrorCode::InvalidSessionToken:
            case AuthenticationErrorCode::InvalidCredentials:
                return 401;
            case AuthenticationErrorCode::BannedUser:
                return 403;
            case AuthenticationErrorCode::TooManyAttempts:
                return 429;
            case AuthenticationErrorCode::AlreadyLinked:
            case AuthenticationErrorCode::UsernameTaken:
            case AuthenticationErrorCode::SignInInProgress:
            case AuthenticationErrorCode::AlreadySignedIn:
                return 409;
            // Codes without a case of their own, including any added later, answer 400.
            default:
                return 400;
        }
    }
    if (auto* lobby = dynamic_cast<const LobbyServiceException*>(&error)) {
        switch (lobby->reason()) {
            case LobbyExceptionReason::Unauthorized:
                return 401;
            case LobbyExceptionReason::Forbidden:
                return 403;
            case LobbyExceptionReason::LobbyNotFound:
            case LobbyExceptionReason::PlayerNotFound:
            case LobbyExceptionReason::NoOpenLobbies:
            case LobbyExceptionReason::InvalidJoinCode:
                // A quick join that finds nothing shares 404 with a missing lobby, so the status
                // alone does not tell them apart.
                return 404;
            case LobbyExceptionReason::LobbyFull:
            case LobbyExceptionReason::LobbyLocked:
                // The lobby exists, but its present state refuses the player.
                return 409;
            default:
                return 400;
        }
    }
    if (auto* relay = dynamic_cast<const RelayServiceException*>(&error)) {
        switch (relay->reason()) {
            case RelayExceptionReason::Unauthorized:
                return 401;
            case RelayExceptionReason::Forbidden:
                return 403;
            case RelayExceptionReason::AllocationNotFound:
            case RelayExceptionReason::JoinCodeNotFound:
                return 404;
            default:
                return 400;
        }
    }
    if (auto* cloud = dynamic_cast<const CloudSaveException*>(&error))
        return cloud->code() == CloudSaveErrorCode::Unauthorized ? 401 : 400;
    // Reached by a refusal that is none of the four types above.
    return 400;
}

void Answer(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "application/json");
}

// Answers a failure the HTTP layer words itself, with the status both in the response and in the
// body. Refusals by the services go through ErrorBodyOf in Serve instead.
void AnswerServerError(httplib::Response& response, int status, const std::string& message) {
    Answer(response, status, remote::Encode(remote::ErrorBody{"server", status, message}));
}

}  // namespace

// Owns the httplib server and the thread of its accept loop. A joinable thread_ marks a started
// server: Start returns early on it, and Stop does nothing without it. Start and Stop change http_
// and thread_ without a lock, so calls to them must not overlap.
class ServicesHttpServer::Impl {
public:
    // `log` is kept by reference and must outlive this object, as request threads write to it
    // until Stop has joined.
    Impl(std::shared_ptr<ServicesBackend> backend, std::function<double()> clock, HttpServerOptions options,
         engine::Log& log)
        : backend_(std::move(backend)),
          clock_(std::move(clock)),
          options_(std::move(options)),
          log_(log),
          operations_(Operations()) {}

    // Destroying a joinable std::thread ends the program, and the handlers use `this`, so both
    // must be finished before the fields go.
    ~Impl() { Stop(); }

    bool Start() {
        if (thread_.joinable()) return true;
        // TLS takes both files; with either one empty the server speaks plain HTTP.
        bool tls = !options_.certFile.empty() && !options_.keyFile.empty();
        if (tls) {
            auto server =
                std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
            // SSLServer's constructor does not throw on files it cannot load; only is_valid tells.
            // http_ is not yet set here, so a later Start can try again.
            if (!server->is_valid()) {
                log_.Error("services server: the TLS certificate or key cannot be loaded");
                return false;
            }
            // SSLServer derives from Server, so the steps below treat both kinds alike.
            http_ = std::move(server);
        } else {
            http_ = std::make_unique<httplib::Server>();
        }
        // Handlers and limits are in place before the socket is bound, so no request meets a
        // half-configured server.
        Configure(*http_);
        // Gives the bound port, or -1 on failure. bind_to_any_port returns the port it found,
        // while bind_to_port returns only a bool: with port 8080 configured, success gives 8080
        // and a port already in use gives -1.
        int port = options_.port == 0
                       ? http_->bind_to_any_port(options_.listenAddress)
                       : (http_->bind_to_port(options_.listenAddress, options_.port) ? options_.port : -1);
        if (port <= 0) {
            log_.Error("services server: cannot listen on " + options_.listenAddress + ":" +
                       std::to_string(options_.port));
            // The thread has not started, so dropping the server leaves the object as it was
            // before Start.
            http_.reset();
            return false;
        }
        // Taken from the bind's result, so Port and Url tell the real port even when the options
        // asked for 0.
        port_ = uint16_t(port);
        scheme_ = tls ? "https" : "http";
        // Set before the thread exists: set later, it could overwrite the thread's own false and
        // leave the wait below without an end.
        listening_ = true;
        // Clearing listening_ once the loop returns also frees the wait below if the loop ends
        // before it is seen running.
        thread_ = std::thread([this] {
            http_->listen_after_bind();
            listening_ = false;
        });
        // httplib's stop() does nothing before its accept loop runs, so Start returns only once it
        // does: a Stop right after Start must end it.
        while (listening_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    // Blocks until the running requests are done, so calling it from inside a request would wait
    // for itself. Does nothing when not started, so repeated calls are harmless.
    void Stop() {
        if (!thread_.joinable()) return;
        // Stopping ends the accept loop; the loop's thread pool finishes the running requests before
        // listen_after_bind returns.
        http_->stop();
        // The accept loop uses *http_ until it returns, so the join must come before the reset.
        // Afterwards thread_ is no longer joinable and Start can build a new server.
        thread_.join();
        http_.reset();
    }

    // 0 before the first successful bind; keeps its last value after Stop.
    uint16_t Port() const { return port_; }
    std::string Url() const {
        return (scheme_.empty() ? "http" : scheme_) + "://" + options_.listenAddress + ":" +
               std::to_string(port_);
    }

private:
    void Configure(httplib::Server& http) {
        // A pool without threads would serve nothing, so 0 or a negative count becomes 1.
        int threads = options_.threads > 0 ? options_.threads : 1;
        // httplib calls this when it starts to listen and takes ownership of the pool. `threads`
        // is captured by value, as the local is gone by then.
        http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
        // httplib refuses a longer body with 413, which the error handler below gives its text.
        http.set_payload_max_length(options_.maxBodyBytes);
        // Each open connection holds one of the pool's threads while it waits for its next request,
        // so an idle client lets go of its thread soon and others are served.
        http.set_keep_alive_timeout(1);
        // An answer goes out as its headers and then its body; without this the body waits for the
        // client's delayed acknowledgement of the headers (tens of milliseconds a request).
        http.set_tcp_nodelay(true);
        http.Get(routes::Health, [this](const httplib::Request&, httplib::Response& response) {
            try {
                // Opening the back end makes a 200 mean that it can be opened, not just that the
                // HTTP server is up. The reason for a failure goes to the log and not to the
                // caller.
                backend_->Open();
                Answer(response, 200, "{}");
            } catch (const std::exception& error) {
                log_.Error(std::string("services server: the back end cannot open: ") + error.what());
                AnswerServerError(response, 503, "The services are unavailable.");
            }
        });
        // Takes exactly two segments of letters after /v1/. A path such as /v1/lobby2/x does not
        // match and gets httplib's own 404.
        http.Post(R"(/v1/[A-Za-z]+/[A-Za-z]+)",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      Serve(request, response);
                  });
        // Answers httplib's own refusals (an unknown route, a body over the limit) with an error body.
        http.set_error_handler([this](const httplib::Request& request, httplib::Response& response) {
            // httplib also calls this handler for error statuses set by the handlers above. A
            // filled body means the request is already answered; going on would replace its error
            // and log it twice.
            if (!response.body.empty()) return;
            std::string message = response.status == 413   ? "The request body is too large."
                                  : response.status == 404 ? "There is no such route."
                                                           : "The request cannot be served.";
            AnswerServerError(response, response.status, message);
            LogFailure(request, response.status);
        });
    }

    // Runs on a pool thread, perhaps beside other requests, and changes no field of the server.
    // The route and the header are checked before the body is decoded, and only failures are
    // logged.
    void Serve(const httplib::Request& request, httplib::Response& response) {
        auto operation = operations_.find(request.path);
        // The route pattern admits paths by their shape alone, so a well-formed path may still
        // name no operation.
        if (operation == operations_.end()) {
            AnswerServerError(response, 404, "There is no such route.");
            LogFailure(request, 404);
            return;
        }
        std::string token;
        if (!TokenOf(request, token)) {
            AnswerServerError(response, 401, "The Authorization header must be \"Bearer <session token>\".");
            LogFailure(request, 401);
            return;
        }
        try {
            // The clock is read once, so the whole operation works with one time. The operation
            // finishes before Answer is entered, so an exception leaves the response for the
            // handlers below to fill.
            Answer(response, 200, operation->second(*backend_, token, request.body, clock_()));
            return;
        } catch (const remote::BadJson& error) {
            // The decoder's message is passed on, as it concerns the caller's own body.
            AnswerServerError(response, 400,
                              std::string("The request body is malformed: ") + error.what() + ".");
        } catch (const services::RequestFailedException& error) {
            // A refusal is a normal outcome: the caller gets its details, and the log gets only
            // the warning below.
            Answer(response, StatusOf(error), remote::Encode(remote::ErrorBodyOf(error)));
        } catch (const services::backend::BackendUnavailable& error) {
            // The cause stays in the log, while the caller gets a general sentence.
            log_.Error(std::string("services server: the back end failed: ") + error.what());
            AnswerServerError(response, 503, "The services are unavailable.");
        } catch (const std::exception& error) {
            // Stays last: the first matching handler wins, and this is the widest type.
            log_.Error(std::string("services server: a request failed: ") + error.what());
            AnswerServerError(response, 500, "The services server failed.");
        }
        // Success has returned above, so only failures come here, with the status their handler
        // set.
        LogFailure(request, response.status);
    }

    // The session token of `Authorization: Bearer <token>`; empty without the header (the
    // operations that need a session refuse it). False for a header of another form.
    static bool TokenOf(const httplib::Request& request, std::string& token) {
        // Operations such as CreateGuest and SignIn need no session, so a missing header is no
        // error at this point.
        if (!request.has_header("Authorization")) return true;
        std::string header = request.get_header_value("Authorization");
        constexpr std::string_view prefix = "Bearer ";
        // The match is exact and case-sensitive, and something must follow the space: "Bearer "
        // alone and "bearer abc" are both refused.
        if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return false;
        // For "Bearer abc" the 7 characters of the prefix are dropped, leaving "abc".
        token = header.substr(prefix.size());
        // A token of 512 characters passes and one of 513 gives false, which Serve answers with
        // 401.
        return token.size() <= MaxTokenLength;
    }

    // One line per failed request: its route and status, never its headers or body.
    void LogFailure(const httplib::Request& request, int status) {
        // Bounds the log line, whatever length of path a client sends.
        std::string path = request.path.substr(0, 100);
        // Spaces and bytes outside ASCII are replaced too; where char is signed, the latter are
        // negative and fall under the first test.
        for (char& c : path)
            if (c < 0x21 || c > 0x7e) c = '?';  // outside input: no control characters in the log
        // Marks a cut path: one of 130 characters is logged as its first 100 and the dots.
        if (request.path.size() > path.size()) path += "...";
        log_.Warning("services server: " + request.method + " " + path + " answered " +
                     std::to_string(status));
    }

    std::shared_ptr<ServicesBackend> backend_;
    // Called from the pool's threads, so it must allow concurrent calls.
    std::function<double()> clock_;
    HttpServerOptions options_;
    engine::Log& log_;
    // Never changes after construction, so request threads search it without a lock.
    const std::map<std::string, Operation> operations_;
    // Null unless the server is started.
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    // Atomic because the server's thread clears it while Start reads it.
    std::atomic<bool> listening_ = false;
    uint16_t port_ = 0;
    // Empty until the first successful bind, which Url allows for.
    std::string scheme_;
};

// Opens no socket; that waits for Start.
ServicesHttpServer::ServicesHttpServer(std::shared_ptr<services::backend::ServicesBackend> backend,
                                       std::function<double()> clock, HttpServerOptions options,
                                       engine::Log& log)
    : impl_(std::make_unique<Impl>(std::move(backend), std::move(clock), std::move(options), log)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs to delete it. Impl's destructor
// stops a running server.
ServicesHttpServer::~ServicesHttpServer() = default;

// Returns true only after the wait for the accept loop, so Port and Url can be used at once. On
// false the reason is in the log.
bool ServicesHttpServer::Start() {
    return impl_->Start();
}

uint16_t ServicesHttpServer::Port() const {
    return impl_->Port();
}

std::string ServicesHttpServer::Url() const {
    return impl_->Url();
}

// Start may be called again afterwards; with port 0 configured, the new port may differ.
void ServicesHttpServer::Stop() {
    impl_->Stop();
}

}  // namespace server
