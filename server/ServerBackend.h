#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "services/backend/ServicesBackend.h"
#include "services/embedded/AccountStore.h"
#include "services/embedded/CloudSaveStore.h"
#include "services/embedded/LobbyStore.h"
#include "services/embedded/RelayStore.h"

namespace server {

class PostgresDatabase;

// The services server's back end: the stores on one PostgreSQL database, which holds every state,
// so that several servers may serve the same players side by side. Thread-safe.
class ServerBackend : public services::backend::ServicesBackend {
public:
    // `connectionString`: a libpq connection string (never logged: it may hold a password).
    // `poolSize`: the most database connections open at once.
    explicit ServerBackend(std::string connectionString, int poolSize = 4);
    ~ServerBackend() override;
    ServerBackend(const ServerBackend&) = delete;
    ServerBackend& operator=(const ServerBackend&) = delete;

    // Connects and creates the schema on first start; a failed start is tried again by the next
    // call. Throws DatabaseError. The store accessors open it too.
    void Open() override;
    services::embedded::AccountStore& accounts() override;
    services::embedded::LobbyStore& lobbies() override;
    services::embedded::RelayStore& relay() override;
    services::embedded::CloudSaveStore& cloudSaves() override;

private:
    const std::string connectionString_;
    const int poolSize_;
    std::mutex mutex_;
    std::unique_ptr<PostgresDatabase> db_;
    std::unique_ptr<services::embedded::AccountStore> accounts_;
    std::unique_ptr<services::embedded::LobbyStore> lobbies_;
    std::unique_ptr<services::embedded::RelayStore> relay_;
    std::unique_ptr<services::embedded::CloudSaveStore> cloudSaves_;
};

}  // namespace server
