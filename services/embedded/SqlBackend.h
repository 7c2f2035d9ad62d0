#pragma once

#include <memory>
#include <mutex>

#include "services/backend/ServicesBackend.h"
#include "services/embedded/AccountStore.h"
#include "services/embedded/CloudSaveStore.h"
#include "services/embedded/LobbyStore.h"
#include "services/embedded/RelayStore.h"

namespace services::embedded {

class Database;

// A back end made of the four SQL stores on one Database, which a subclass opens (a file on this
// machine, a database server). Thread-safe.
class SqlBackend : public backend::ServicesBackend {
public:
    ~SqlBackend() override;
    SqlBackend(const SqlBackend&) = delete;
    SqlBackend& operator=(const SqlBackend&) = delete;

    // Opens the database and creates its schema on first use; a failed open is tried again by the
    // next call. Throws DatabaseError. The store accessors open it too.
    void Open() override;
    AccountStore& accounts() override;
    LobbyStore& lobbies() override;
    RelayStore& relay() override;
    CloudSaveStore& cloudSaves() override;

protected:
    SqlBackend();
    // The database of the stores, with its schema up to date. Throws DatabaseError.
    virtual std::unique_ptr<Database> OpenDatabase() = 0;

private:
    std::mutex mutex_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<LobbyStore> lobbies_;
    std::unique_ptr<RelayStore> relay_;
    std::unique_ptr<CloudSaveStore> cloudSaves_;
};

}  // namespace services::embedded
