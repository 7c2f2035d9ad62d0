#include "server/ServerBackend.h"

#include <utility>

#include "server/PostgresDatabase.h"

namespace server {

using namespace services::embedded;

ServerBackend::ServerBackend(std::string connectionString, int poolSize)
    : connectionString_(std::move(connectionString)), poolSize_(poolSize) {}

ServerBackend::~ServerBackend() = default;

void ServerBackend::Open() {
    std::lock_guard lock(mutex_);
    if (db_) return;
    auto db = std::make_unique<PostgresDatabase>(connectionString_, poolSize_);
    accounts_ = std::make_unique<AccountStore>(*db);
    lobbies_ = std::make_unique<LobbyStore>(*db);
    relay_ = std::make_unique<RelayStore>(*db);
    cloudSaves_ = std::make_unique<CloudSaveStore>(*db);
    db_ = std::move(db);
}

AccountStore& ServerBackend::accounts() {
    Open();
    return *accounts_;
}

LobbyStore& ServerBackend::lobbies() {
    Open();
    return *lobbies_;
}

RelayStore& ServerBackend::relay() {
    Open();
    return *relay_;
}

CloudSaveStore& ServerBackend::cloudSaves() {
    Open();
    return *cloudSaves_;
}

}  // namespace server
