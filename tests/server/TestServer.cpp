/*
 * Runs a back end and an HTTP server on a database made once in the constructor, so Start can
 * replace both and still find the stored data. Stop leaves the port and URL in place, which lets a
 * caller pass port() to the next Start.
 */
#include "tests/server/TestServer.h"

#include <atomic>
#include <stdexcept>

#include "tests/support/PostgresCluster.h"

namespace servertest {

namespace {

// Each test server of the process gets a database of its own in the process's cluster.
std::string NewDatabaseName() {
    static std::atomic<int> next{0};
    return "services_" + std::to_string(next.fetch_add(1));
}

}  // namespace

TestServer::TestServer(std::function<double()> clock)
    : clock_(std::move(clock)),
      connectionString_(testsupport::PostgresCluster::Shared().CreateDatabase(NewDatabaseName())) {
    Start();
}

TestServer::~TestServer() {
    Stop();
}

void TestServer::Start(uint16_t port) {
    // Frees the port before the new server binds it. References from stores() taken before this
    // call belong to the back end replaced below.
    Stop();
    backend_ = std::make_shared<server::ServerBackend>(connectionString_);
    server::HttpServerOptions options;
    options.port = port;
    http_ = std::make_unique<server::ServicesHttpServer>(backend_, clock_, options, log_);
    if (!http_->Start()) throw std::runtime_error("the test services server cannot listen");
    port_ = http_->Port();
    url_ = http_->Url();
}

void TestServer::Stop() {
    if (http_) http_->Stop();
    http_.reset();
}

std::shared_ptr<services::remote::RemoteBackend> TestServer::Connect() const {
    return std::make_shared<services::remote::RemoteBackend>(
        services::remote::RemoteBackendOptions{.url = url_});
}

}  // namespace servertest
