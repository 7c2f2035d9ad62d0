#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

// A throwaway PostgreSQL cluster for tests: made with initdb in a temporary folder, reachable
// only on 127.0.0.1 (on a free port, trusting every local connection) and through a socket inside
// that folder, stopped and removed with the object. When the tests run as root, the server runs
// as the system's postgres user, which is what PostgreSQL requires.
class PostgresCluster {
public:
    // Creates and starts the cluster. Throws std::runtime_error with the tools' output on failure.
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // The test process's own cluster, made on first use and stopped when the process ends.
    static PostgresCluster& Shared();

    // Creates an empty database and answers its libpq connection string.
    std::string CreateDatabase(const std::string& name);
    // The libpq connection string of a database of the cluster.
    std::string ConnectionString(const std::string& database) const;

    // Stops the server (fast shutdown: open connections are ended) and starts it again on the same
    // port, as an operator restarting the database does.
    void Stop();
    void Start();

    int port() const { return port_; }

private:
    // Runs a tool of the PostgreSQL installation, as the postgres user when `asServerUser` and the
    // tests run as root; throws with its output when it fails.
    void Run(const std::string& tool, std::vector<std::string> args, bool asServerUser);

    TempDir dir_;
    std::string binDir_;
    std::string dataDir_;
    std::string logFile_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace testsupport
