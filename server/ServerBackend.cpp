/*
 * Gives the SQL stores their PostgreSQL database: the constructor only keeps the connection string
 * and pool size, and OpenDatabase builds the database from them.
 */
#include "server/ServerBackend.h"

#include <utility>

#include "server/PostgresDatabase.h"

namespace server {

ServerBackend::ServerBackend(std::string connectionString, int poolSize)
    : connectionString_(std::move(connectionString)), poolSize_(poolSize) {}

ServerBackend::~ServerBackend() = default;

std::unique_ptr<services::embedded::Database> ServerBackend::OpenDatabase() {
    return std::make_unique<PostgresDatabase>(connectionString_, poolSize_);
}

}  // namespace server
