#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Log;
}
namespace services::backend {
class ServicesBackend;
}

namespace server {

struct HttpServerOptions {
    std::string listenAddress = "127.0.0.1";
    uint16_t port = 0;              // 0: any free port (tests)
    std::string certFile, keyFile;  // both set: HTTPS
    int threads = 8;
    size_t maxBodyBytes = 1 << 20;
};

// The services over HTTP: POST /v1/<group>/<operation> with JSON bodies runs one operation of the
// back end for the session named by the request's `Authorization: Bearer` token, on the server's
// own clock. Holds no state of its own, so several servers may serve one database.
class ServicesHttpServer {
public:
    // `backend`: the stores (production: the SQL stores on PostgreSQL; tests may pass an embedded
    // back end on a temporary file). `clock`: the server's own services clock.
    ServicesHttpServer(std::shared_ptr<services::backend::ServicesBackend> backend,
                       std::function<double()> clock, HttpServerOptions options, engine::Log& log);
    ~ServicesHttpServer();  // stops
    ServicesHttpServer(const ServicesHttpServer&) = delete;
    ServicesHttpServer& operator=(const ServicesHttpServer&) = delete;

    // Binds, then serves on its own threads; false if it cannot bind.
    bool Start();
    uint16_t Port() const;
    // "http://127.0.0.1:<port>" ("https://..." with TLS).
    std::string Url() const;
    // Returns when no request runs any more.
    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
