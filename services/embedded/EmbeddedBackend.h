#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "services/backend/ServicesBackend.h"
#include "services/embedded/AccountStore.h"
#include "services/embedded/CloudSaveStore.h"
#include "services/embedded/LobbyStore.h"
#include "services/embedded/RelayStore.h"

namespace services::embedded {

class Database;

// The embedded services back end: one SQLite database file and the stores on it. Every client
// process on the machine opens the same file; inside one process several Apps may share one
// EmbeddedBackend (its owner passes it to each App's Services). Thread-safe.
class EmbeddedBackend : public backend::ServicesBackend {
public:
    // The database file of a data folder.
    static std::string DatabasePath(const std::string& dataDir);

    // `busyTimeoutMs`: how long a call waits for another process's write lock before it fails.
    explicit EmbeddedBackend(std::string databasePath, int busyTimeoutMs = 5000);
    ~EmbeddedBackend() override;
    EmbeddedBackend(const EmbeddedBackend&) = delete;
    EmbeddedBackend& operator=(const EmbeddedBackend&) = delete;

    const std::string& databasePath() const { return path_; }

    // Opens the database and creates its schema on first use; a failed open is tried again by the
    // next call. Throws DatabaseError. The store accessors open it too.
    void Open() override;
    AccountStore& accounts() override;
    LobbyStore& lobbies() override;
    RelayStore& relay() override;
    CloudSaveStore& cloudSaves() override;

private:
    std::string path_;
    int busyTimeoutMs_;
    std::mutex mutex_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<LobbyStore> lobbies_;
    std::unique_ptr<RelayStore> relay_;
    std::unique_ptr<CloudSaveStore> cloudSaves_;
};

}  // namespace services::embedded
