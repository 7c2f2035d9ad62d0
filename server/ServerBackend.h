#pragma once

#include <memory>
#include <string>

#include "services/embedded/SqlBackend.h"

namespace server {

// The services server's back end: the stores on one PostgreSQL database, which holds every state,
// so that several servers may serve the same players side by side. Thread-safe.
class ServerBackend : public services::embedded::SqlBackend {
public:
    // `connectionString`: a libpq connection string (never logged: it may hold a password).
    // `poolSize`: the most database connections open at once.
    explicit ServerBackend(std::string connectionString, int poolSize = 4);
    ~ServerBackend() override;

protected:
    std::unique_ptr<services::embedded::Database> OpenDatabase() override;

private:
    const std::string connectionString_;
    const int poolSize_;
};

}  // namespace server
