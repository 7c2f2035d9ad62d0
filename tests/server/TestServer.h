#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/log/Log.h"
#include "server/ServerBackend.h"
#include "server/ServicesHttpServer.h"
#include "services/remote/RemoteBackend.h"

namespace servertest {

// A services server for tests: the stores on a database of its own in the test process's
// PostgreSQL cluster, served over HTTP on 127.0.0.1. It can be stopped and started again on the
// same database and port, as an operator restarts a server.
class TestServer {
public:
    // `clock`: the server's own services clock (a test's stepped one, or the wall clock).
    explicit TestServer(std::function<double()> clock);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // A new back end and HTTP server on the database, listening on `port` (0: any free one).
    // Throws std::runtime_error when it cannot listen.
    void Start(uint16_t port = 0);
    // Stops serving; returns when no request runs any more.
    void Stop();

    // A new client back end on the server (its own connections).
    std::shared_ptr<services::remote::RemoteBackend> Connect() const;

    // The stores as the operator reaches them, beside the server (never through HTTP).
    server::ServerBackend& stores() { return *backend_; }
    engine::Log& log() { return log_; }
    const std::string& url() const { return url_; }
    uint16_t port() const { return port_; }
    const std::string& connectionString() const { return connectionString_; }

private:
    std::function<double()> clock_;
    std::string connectionString_;
    engine::Log log_;
    std::shared_ptr<server::ServerBackend> backend_;
    std::unique_ptr<server::ServicesHttpServer> http_;
    std::string url_;
    uint16_t port_ = 0;
};

}  // namespace servertest
