/*
 * Carries out account, lobby, relay and cloud save operations by posting JSON to a services server
 * and waiting for the answer. The four operations classes hold no data of their own: each method
 * packs its arguments into a body and hands it, with a route and the session token, to the one
 * Transport they share. There, Call encodes the body, Perform runs the exchange on a pooled curl
 * handle, and the answer is decoded or turned into an exception. The Transport must therefore
 * outlive the operations objects. A call blocks its thread until the answer arrives or the timeout
 * ends it.
 */
#include "services/remote/RemoteBackend.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>
#include <vector>

#include "services/remote/BackendJson.h"

namespace services::remote {

namespace {

using backend::BackendUnavailable;

// Longest answer read from the server; a longer one is not a services answer.
constexpr size_t MaxAnswerBytes = 16 << 20;

// Owning handles through unique_ptr means that the exceptions thrown in the middle of Perform
// still close them.
struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

// Frees the whole list from its head, including curl's copies of the header lines.
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// curl calls this once for each block it receives, so an answer may arrive in several pieces.
// `answer` is the string that Perform registers as write data.
size_t AppendAnswer(char* data, size_t size, size_t count, void* answer) {
    auto& text = *static_cast<std::string*>(answer);
    size_t bytes = size * count;
    // Checked before appending, so the text never grows past the limit. An answer of exactly
    // 16777216 bytes passes; one byte more makes the returned count differ from the block's size,
    // which curl takes as a write error.
    if (text.size() + bytes > MaxAnswerBytes) return 0;  // curl fails the transfer
    text.append(data, bytes);
    return bytes;
}

// The status is a long because curl writes a long through the pointer it is given for the response
// code.
struct HttpAnswer {
    long status = 0;
    std::string body;
};

}  // namespace

// The HTTP side: curl handles kept for reuse (each keeps its connection to the server open), so a
// call seldom pays for a new connection. Thread-safe.
class RemoteBackend::Transport {
public:
    // Trailing slashes are cut from the url because every route begins with one; a url ending in
    // two slashes loses both, and joining then gives exactly one.
    explicit Transport(RemoteBackendOptions options) : options_(std::move(options)) {
        while (!options_.url.empty() && options_.url.back() == '/') options_.url.pop_back();
        // Has to come before the first handle is made in Acquire. curl counts these calls, so each
        // Transport pairs its own with the cleanup in the destructor.
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }

    ~Transport() {
        // The handles must be closed before curl's global state goes. Left to the member's own
        // destruction, they would be closed after the cleanup below. No call may still be running
        // at this point.
        idle_.clear();
        curl_global_cleanup();
    }

    // Posts `request` to `route` for the session of `token` and answers the decoded body; refusals
    // throw the services' exceptions, anything else that fails BackendUnavailable.
    template <class Answer, class Request>
    Answer Call(const char* route, const std::string& token, const Request& request) {
        // Encoding comes before any network work, so a request refused here has not reached the
        // server. The string must live through Perform, because curl reads the body from it
        // without a copy.
        std::string body;
        try {
            body = Encode(request);
        } catch (const BadJson& error) {
            RefuseUnsendable(route, error.what());
        }
        HttpAnswer answer = Perform(route, token, &body);
        // Only 200 counts as success. Redirects are not followed, so even a 302 ends up in Refuse.
        if (answer.status != 200) Refuse(answer);
        try {
            return Decode<Answer>(answer.body);
        } catch (const BadJson&) {
            // The server may already have carried out the request by now, so this exception does
            // not mean that nothing changed.
            throw BackendUnavailable("The services server gave an answer that cannot be read.");
        }
    }

    // A GET without a token. Only the status counts, the body is not read; a server that cannot be
    // reached already throws in Perform.
    void CheckHealth() {
        HttpAnswer answer = Perform(routes::Health, "", nullptr);
        if (answer.status != 200) throw BackendUnavailable("The services server is unavailable.");
    }

private:
    // A request that JSON cannot carry (a text that is not UTF-8) is refused as the embedded back end
    // refuses a malformed argument of the route's service, so callers see one refusal on both.
    [[noreturn]] static void RefuseUnsendable(std::string_view route, const std::string& why) {
        // `why` comes from BadJson, whose texts hold no field values, so the message can be shown
        // or logged without repeating what the caller passed.
        const std::string message = "The request cannot be sent: " + why + ".";
        if (route.starts_with("/v1/accounts/"))
            throw AuthenticationException(AuthenticationErrorCode::InvalidParameters, message);
        if (route.starts_with("/v1/lobbies/"))
            throw LobbyServiceException(LobbyExceptionReason::BadRequest, message);
        if (route.starts_with("/v1/relay/"))
            throw RelayServiceException(RelayExceptionReason::InvalidArgument, message);
        if (route.starts_with("/v1/cloudsave/"))
            throw CloudSaveException(CloudSaveErrorCode::InvalidArgument, message);
        // For a route outside the four groups above.
        throw RequestFailedException(int(CommonErrorCode::InvalidRequest), message);
    }

    // Throws what a non-200 answer stands for.
    [[noreturn]] static void Refuse(const HttpAnswer& answer) {
        // Decided before the body is looked at: a 503 means the server is unavailable even if it
        // carries a well-formed error body.
        if (answer.status >= 500)
            throw BackendUnavailable("The services server is unavailable (HTTP " +
                                     std::to_string(answer.status) + ").");
        ErrorBody error;
        // Only the decoding sits inside the try. A body in some other format, such as an HTML page
        // from a proxy, becomes BackendUnavailable with the status in its text.
        try {
            error = Decode<ErrorBody>(answer.body);
        } catch (const BadJson&) {
            throw BackendUnavailable("The services server gave an answer that cannot be read (HTTP " +
                                     std::to_string(answer.status) + ").");
        }
        ThrowError(error);
    }

    // One exchange: a POST of `body`, or a GET without one.
    HttpAnswer Perform(const char* route, const std::string& token, const std::string* body) {
        // The local handle owns the connection until Release at the end, so any throw in between
        // closes it instead of returning it to the pool.
        CurlHandle handle = Acquire();
        CURL* curl = handle.get();
        // A pooled handle still has the options of its last request. The reset clears them, so
        // that a GET does not inherit an earlier POST body, but keeps the open connections.
        curl_easy_reset(curl);
        std::string url = options_.url + route;
        HttpAnswer answer;
        CurlList headers;
        auto append = [&headers](const std::string& line) {
            // On failure curl returns null and leaves the old list alone; `headers` still owns it
            // and frees it while the exception unwinds.
            curl_slist* list = curl_slist_append(headers.get(), line.c_str());
            if (!list) throw BackendUnavailable("The services request cannot be made.");
            // Appending to a non-empty list returns the same head pointer. Calling reset without
            // this release would free the very list that is then stored.
            headers.release();
            headers.reset(list);
        };
        append("Content-Type: application/json");
        append("Expect:");  // no 100-continue round trip for larger bodies
        // Operations that have no session yet pass an empty token and send no such header.
        if (!token.empty()) append("Authorization: Bearer " + token);

        // curl copies string options such as this one; the request body and the header list are
        // the exceptions and must stay alive during the exchange.
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // A url with another scheme, such as a file path, fails the transfer instead of being
        // read.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for its timeouts, which would not be sound in a process
        // with several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // curl takes whole milliseconds, so 2 seconds become 2000. This limit covers the entire
        // exchange, connecting included; a value of 0 would mean no limit at all.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options_.timeoutSeconds * 1000));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options_.timeoutSeconds * 1000));
        // The two options check different things: this one that the certificate leads to a trusted
        // authority, the next that it was issued for the host in the url.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // With no file given, curl keeps its default set of authorities.
        if (!options_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
        // Without a body the handle stays at the GET that the reset restored.
        if (body) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
            // The explicit size keeps curl from measuring the body as a zero-terminated string.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendAnswer);
        // This pointer is stale once the function returns. It does no harm in the pool, because
        // the next Perform resets the handle before using it.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);

        CURLcode result = curl_easy_perform(curl);
        // The header list (it holds the token) is freed on return: the kept handle must not point to it.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        // An HTTP error status is not a failure here, since curl still reports CURLE_OK for it;
        // the callers judge the status. This branch covers failed connections, timeouts and
        // answers over the size limit.
        if (result != CURLE_OK)
            throw BackendUnavailable(std::string("The services server cannot be reached: ") +
                                     curl_easy_strerror(result) + ".");
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        Release(std::move(handle));
        return answer;
    }

    // Never waits for a handle: when none is idle it makes a new one, so parallel calls each get
    // their own.
    CurlHandle Acquire() {
        {
            // The lock covers only the list. It ends before curl_easy_init, and no lock is held
            // during an exchange.
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                // Taken from the back, which is the handle used last and so the one most likely to
                // have its connection still open.
                CurlHandle handle = std::move(idle_.back());
                idle_.pop_back();
                return handle;
            }
        }
        CurlHandle handle(curl_easy_init());
        if (!handle) throw BackendUnavailable("The services request cannot be made.");
        return handle;
    }

    // Keeps a handle whose exchange succeeded for the next call; a failed one is dropped with its
    // connection.
    void Release(CurlHandle handle) {
        std::lock_guard lock(mutex_);
        // When the list is full, the handle is closed as the parameter goes out of scope.
        if (idle_.size() < MaxIdleHandles) idle_.push_back(std::move(handle));
    }

    // Limits the idle handles only, not the number of calls in progress: of 12 parallel calls, at
    // most 8 leave their handles behind.
    static constexpr size_t MaxIdleHandles = 8;

    // Changed only in the constructor, so Perform reads it without the lock.
    RemoteBackendOptions options_;
    // Guards idle_ and nothing else.
    std::mutex mutex_;
    std::vector<CurlHandle> idle_;
};

// The account calls differ mainly in the token: creating a guest, signing up and signing in send
// none, while the others act for the session whose token they pass on.
class RemoteBackend::Accounts : public backend::AccountOperations {
public:
    explicit Accounts(Transport& transport) : transport_(transport) {}

    // The unnamed double is part of the interface, here and in the classes below; it is not sent
    // to the server.
    backend::SignInRecord CreateGuest(double) override {
        return transport_.Call<backend::SignInRecord>(routes::CreateGuest, "", EmptyBody{});
    }
    // The token goes into the header like any other session's, so the body has nothing to carry.
    backend::SignInRecord ResumeSession(const std::string& token) override {
        return transport_.Call<backend::SignInRecord>(routes::ResumeSession, token, EmptyBody{});
    }
    backend::SignInRecord SignUp(const std::string& username, const std::string& password, double) override {
        return transport_.Call<backend::SignInRecord>(routes::SignUp, "", Credentials{username, password});
    }
    backend::SignInRecord SignIn(const std::string& username, const std::string& password, double) override {
        return transport_.Call<backend::SignInRecord>(routes::SignIn, "", Credentials{username, password});
    }
    // The provider is copied into a string because the request body owns its fields, while the
    // view only borrows them.
    backend::SignInRecord SignInWithAccessCode(std::string_view provider, const std::string& code,
                                               double) override {
        return transport_.Call<backend::SignInRecord>(routes::SignInWithAccessCode, "",
                                                      AccessCodeRequest{std::string(provider), code});
    }
    std::vector<LinkedIdentity> LinkWithAccessCode(const std::string& token, std::string_view provider,
                                                   const std::string& code, double) override {
        return transport_
            .Call<IdentitiesBody>(routes::LinkWithAccessCode, token,
                                  AccessCodeRequest{std::string(provider), code})
            .identities;
    }
    // The empty answer is still decoded, so a reply of 200 with something other than a JSON object
    // throws here instead of passing as success.
    void DeleteAccount(const std::string& token) override {
        transport_.Call<EmptyBody>(routes::DeleteAccount, token, EmptyBody{});
    }
    void EndSession(const std::string& token) override {
        transport_.Call<EmptyBody>(routes::EndSession, token, EmptyBody{});
    }
    std::string GetPlayerName(const std::string& token, bool generate) override {
        return transport_.Call<PlayerNameBody>(routes::GetPlayerName, token, GetPlayerNameRequest{generate})
            .name;
    }
    std::string UpdatePlayerName(const std::string& token, const std::string& name) override {
        return transport_.Call<PlayerNameBody>(routes::UpdatePlayerName, token, PlayerNameBody{name}).name;
    }

private:
    Transport& transport_;
};

// Each Lobby returned is the server's state at the time of that answer. Nothing is cached, so
// callers see later changes only by asking again.
class RemoteBackend::Lobbies : public backend::LobbyOperations {
public:
    explicit Lobbies(Transport& transport) : transport_(transport) {}

    Lobby Create(const std::string& token, const std::string& name, int maxPlayers,
                 const CreateLobbyOptions& options, double) override {
        return transport_.Call<Lobby>(routes::CreateLobby, token,
                                      CreateLobbyRequest{name, maxPlayers, options});
    }
    Lobby JoinByCode(const std::string& token, const std::string& lobbyCode, double) override {
        return transport_.Call<Lobby>(routes::JoinLobbyByCode, token, LobbyCodeRequest{lobbyCode});
    }
    Lobby JoinById(const std::string& token, const std::string& lobbyId, double) override {
        return transport_.Call<Lobby>(routes::JoinLobbyById, token, LobbyIdRequest{lobbyId});
    }
    Lobby QuickJoin(const std::string& token, const std::vector<QueryFilter>& filters, double) override {
        return transport_.Call<Lobby>(routes::QuickJoinLobby, token, QuickJoinRequest{filters});
    }
    // The options are a request body as they stand, so they need no wrapper; the answer has one,
    // and the list is taken out of it.
    std::vector<Lobby> Query(const std::string& token, const QueryLobbiesOptions& options, double) override {
        return transport_.Call<LobbiesBody>(routes::QueryLobbies, token, options).results;
    }
    Lobby Update(const std::string& token, const std::string& lobbyId, const UpdateLobbyOptions& options,
                 double) override {
        return transport_.Call<Lobby>(routes::UpdateLobby, token, UpdateLobbyRequest{lobbyId, options});
    }
    Lobby UpdatePlayer(const std::string& token, const std::string& lobbyId, const std::string& playerId,
                       const UpdatePlayerOptions& options, double) override {
        return transport_.Call<Lobby>(routes::UpdateLobbyPlayer, token,
                                      UpdatePlayerRequest{lobbyId, playerId, options});
    }
    void Heartbeat(const std::string& token, const std::string& lobbyId, double) override {
        transport_.Call<EmptyBody>(routes::LobbyHeartbeat, token, LobbyIdRequest{lobbyId});
    }
    void RemovePlayer(const std::string& token, const std::string& lobbyId, const std::string& playerId,
                      double) override {
        transport_.Call<EmptyBody>(routes::RemoveLobbyPlayer, token, LobbyPlayerRequest{lobbyId, playerId});
    }
    void Delete(const std::string& token, const std::string& lobbyId, double) override {
        transport_.Call<EmptyBody>(routes::DeleteLobby, token, LobbyIdRequest{lobbyId});
    }

private:
    Transport& transport_;
};

// Exchanges only the allocation data and join codes; no relay traffic passes through here.
class RemoteBackend::Relay : public backend::RelayOperations {
public:
    explicit Relay(Transport& transport) : transport_(transport) {}

    Allocation Create(const std::string& token, int maxConnections, const std::string& address, uint16_t port,
                      double) override {
        return transport_.Call<Allocation>(routes::CreateAllocation, token,
                                           CreateAllocationRequest{maxConnections, address, port});
    }
    std::string GetJoinCode(const std::string& token, const std::string& allocationId, double) override {
        return transport_.Call<JoinCodeBody>(routes::GetJoinCode, token, AllocationIdRequest{allocationId})
            .joinCode;
    }
    JoinAllocation Join(const std::string& token, const std::string& joinCode, double) override {
        // The template argument is the answer type, while the route of the same name is a string
        // constant in the routes namespace.
        return transport_.Call<JoinAllocation>(routes::JoinAllocation, token, JoinCodeBody{joinCode});
    }

private:
    Transport& transport_;
};

class RemoteBackend::CloudSaves : public backend::CloudSaveOperations {
public:
    explicit CloudSaves(Transport& transport) : transport_(transport) {}

    // All items arrive in one answer, so they share its limits: more than 10000 items or over 16
    // MiB of text ends in BackendUnavailable.
    std::map<std::string, std::string> LoadAll(const std::string& token) override {
        return transport_.Call<CloudItemsBody>(routes::LoadCloudItems, token, EmptyBody{}).items;
    }
    void Save(const std::string& token, const std::map<std::string, std::string>& items, double) override {
        transport_.Call<EmptyBody>(routes::SaveCloudItems, token, CloudItemsBody{items});
    }

private:
    Transport& transport_;
};

// Members are initialized in the order the class declares them, so transport_ must be declared
// before the four objects that are given a reference to it. Nothing is sent to the server yet.
RemoteBackend::RemoteBackend(RemoteBackendOptions options)
    : transport_(std::make_unique<Transport>(std::move(options))),
      accounts_(std::make_unique<Accounts>(*transport_)),
      lobbies_(std::make_unique<Lobbies>(*transport_)),
      relay_(std::make_unique<Relay>(*transport_)),
      cloudSaves_(std::make_unique<CloudSaves>(*transport_)) {}

// Defined here, where the nested classes are complete, because unique_ptr must see a complete type
// to delete it.
RemoteBackend::~RemoteBackend() = default;

// Only probes the server and stores nothing, so the other operations do not depend on it having
// been called. It throws BackendUnavailable when the server does not answer with 200.
void RemoteBackend::Open() {
    transport_->CheckHealth();
}

// Like the three accessors below, returns the same object on every call; the reference is valid as
// long as this back end lives.
backend::AccountOperations& RemoteBackend::accounts() {
    return *accounts_;
}
backend::LobbyOperations& RemoteBackend::lobbies() {
    return *lobbies_;
}
backend::RelayOperations& RemoteBackend::relay() {
    return *relay_;
}
backend::CloudSaveOperations& RemoteBackend::cloudSaves() {
    return *cloudSaves_;
}

}  // namespace services::remote
