/*
 * Opens one database lazily and builds the stores on it; each accessor calls Open first, so
 * callers need not.
 */
#include "services/embedded/SqlBackend.h"

#include "services/embedded/Database.h"

namespace services::embedded {

SqlBackend::SqlBackend() = default;

SqlBackend::~SqlBackend() = default;

void SqlBackend::Open() {
    std::lock_guard lock(mutex_);
    if (db_) return;
    std::unique_ptr<Database> db = OpenDatabase();
    accounts_ = std::make_unique<AccountStore>(*db);
    lobbies_ = std::make_unique<LobbyStore>(*db);
    relay_ = std::make_unique<RelayStore>(*db);
    cloudSaves_ = std::make_unique<CloudSaveStore>(*db);
    // Set last because Open treats a non-null `db_` as finished; an exception earlier leaves it
    // null for a retry. Moving the pointer keeps the Database's address, so the stores' references
    // hold.
    db_ = std::move(db);
}

AccountStore& SqlBackend::accounts() {
    Open();
    return *accounts_;
}

LobbyStore& SqlBackend::lobbies() {
    Open();
    return *lobbies_;
}

RelayStore& SqlBackend::relay() {
    Open();
    return *relay_;
}

CloudSaveStore& SqlBackend::cloudSaves() {
    Open();
    return *cloudSaves_;
}

}  // namespace services::embedded
