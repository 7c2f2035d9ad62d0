#pragma once

#include <memory>
#include <string>

#include "services/backend/ServicesBackend.h"

namespace services::remote {

struct RemoteBackendOptions {
    std::string url;  // "http://host:port" or "https://..."
    double timeoutSeconds = 10;
    std::string caFile;  // extra CA bundle for HTTPS (empty: the system's)
};

// A back end on a services server: each operation posts its request over HTTP and decodes the
// answer. Refusals come back as the same exceptions the embedded back end throws; a server that
// cannot be reached or answers nonsense gives BackendUnavailable. `now` arguments are ignored:
// the server's clock counts.
class RemoteBackend : public services::backend::ServicesBackend {
public:
    explicit RemoteBackend(RemoteBackendOptions options);
    ~RemoteBackend() override;
    RemoteBackend(const RemoteBackend&) = delete;
    RemoteBackend& operator=(const RemoteBackend&) = delete;

    // Checks that the server answers (GET /v1/health).
    void Open() override;
    backend::AccountOperations& accounts() override;
    backend::LobbyOperations& lobbies() override;
    backend::RelayOperations& relay() override;
    backend::CloudSaveOperations& cloudSaves() override;

private:
    class Transport;
    class Accounts;
    class Lobbies;
    class Relay;
    class CloudSaves;
    std::unique_ptr<Transport> transport_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Lobbies> lobbies_;
    std::unique_ptr<Relay> relay_;
    std::unique_ptr<CloudSaves> cloudSaves_;
};

}  // namespace services::remote
