/*
 * Names the SQLite database file and supplies the SqliteDatabase on it, built from the path and
 * busy timeout that the constructor stored.
 */
#include "services/embedded/EmbeddedBackend.h"

#include <filesystem>

#include "services/embedded/SqliteDatabase.h"

namespace services::embedded {

std::string EmbeddedBackend::DatabasePath(const std::string& dataDir) {
    // An empty folder gives the bare file name, relative to the working directory.
    return (std::filesystem::path(dataDir) / "services.db").string();
}

EmbeddedBackend::EmbeddedBackend(std::string databasePath, int busyTimeoutMs)
    : path_(std::move(databasePath)), busyTimeoutMs_(busyTimeoutMs) {}

EmbeddedBackend::~EmbeddedBackend() = default;

std::unique_ptr<Database> EmbeddedBackend::OpenDatabase() {
    return std::make_unique<SqliteDatabase>(path_, busyTimeoutMs_);
}

}  // namespace services::embedded
