#include "tests/server/TestServer.h"
#include "tests/services/ServicesTestWorld.h"

namespace servicestest {

namespace {

// The world's clients reach a services server through HTTP; the server stores on PostgreSQL and
// runs on the world's clock, so expiry tests still step time.
class RemoteWorldBackend : public WorldBackend {
public:
    explicit RemoteWorldBackend(std::function<double()> clock)
        : server_(std::move(clock)), client_(server_.Connect()) {}

    std::shared_ptr<services::backend::ServicesBackend> ClientBackend() override { return client_; }
    services::embedded::AccountStore& accounts() override { return server_.stores().accounts(); }
    services::embedded::RelayStore& relay() override { return server_.stores().relay(); }
    std::shared_ptr<services::backend::ServicesBackend> Unreachable() override {
        // Nothing listens on port 1 of this machine: the connection is refused at once.
        return std::make_shared<services::remote::RemoteBackend>(
            services::remote::RemoteBackendOptions{.url = "http://127.0.0.1:1", .timeoutSeconds = 5});
    }
    engine::Log* ServerLog() override { return &server_.log(); }

private:
    servertest::TestServer server_;
    std::shared_ptr<services::remote::RemoteBackend> client_;
};

BackendKind RemoteKind() {
    return {"Remote", [](const std::string&, std::function<double()> clock) -> std::unique_ptr<WorldBackend> {
                return std::make_unique<RemoteWorldBackend>(std::move(clock));
            }};
}

}  // namespace

// The behaviour tests run on both back ends here: the embedded one, and a services server on
// PostgreSQL reached over HTTP.
std::vector<BackendKind> BackendKinds() {
    return {EmbeddedKind(), RemoteKind()};
}

}  // namespace servicestest
