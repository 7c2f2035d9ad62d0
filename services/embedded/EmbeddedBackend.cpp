#include "services/embedded/EmbeddedBackend.h"

#include <filesystem>

#include "services/embedded/AccountStore.h"
#include "services/embedded/CloudSaveStore.h"
#include "services/embedded/LobbyStore.h"
#include "services/embedded/RelayStore.h"
#include "services/embedded/SqliteDatabase.h"

namespace services::embedded {

std::string EmbeddedBackend::DatabasePath(const std::string& dataDir) {
    return (std::filesystem::path(dataDir) / "services.db").string();
}

EmbeddedBackend::EmbeddedBackend(std::string databasePath, int busyTimeoutMs)
    : path_(std::move(databasePath)), busyTimeoutMs_(busyTimeoutMs) {}

EmbeddedBackend::~EmbeddedBackend() = default;

void EmbeddedBackend::Open() {
    std::lock_guard lock(mutex_);
    if (db_) return;
    auto db = std::make_unique<SqliteDatabase>(path_, busyTimeoutMs_);
    accounts_ = std::make_unique<AccountStore>(*db);
    lobbies_ = std::make_unique<LobbyStore>(*db);
    relay_ = std::make_unique<RelayStore>(*db);
    cloudSaves_ = std::make_unique<CloudSaveStore>(*db);
    db_ = std::move(db);
}

AccountStore& EmbeddedBackend::accounts() {
    Open();
    return *accounts_;
}

LobbyStore& EmbeddedBackend::lobbies() {
    Open();
    return *lobbies_;
}

RelayStore& EmbeddedBackend::relay() {
    Open();
    return *relay_;
}

CloudSaveStore& EmbeddedBackend::cloudSaves() {
    Open();
    return *cloudSaves_;
}

}  // namespace services::embedded
