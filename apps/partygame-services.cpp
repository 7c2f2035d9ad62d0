// The services server: sign-in, lobbies, relay allocations and cloud records over HTTP, stored in
// PostgreSQL.
//
//   partygame-services [--listen ADDR:PORT] [--database CONNSTRING] [--cert FILE --key FILE]
//                      [--relay HOST:PORT] [--threads N] [--help]
//
// The database is --database, or the environment variable PARTYGAME_DATABASE_URL when the option is
// not given; the connection string may hold a password, so it is never printed. With a certificate
// and a key the server speaks HTTPS. It holds no state of its own, so several may serve one
// database. Logs go to stderr. A bad option exits with status 2; a database that cannot be opened
// or an address that cannot be bound exits with status 1. SIGINT and SIGTERM stop it.
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/ServerCommandLine.h"
#include "engine/log/Log.h"
#include "server/ServerBackend.h"
#include "server/ServicesHttpServer.h"
#include "services/Services.h"

namespace {

std::atomic<bool> stopRequested{false};  // set by SIGINT/SIGTERM; read by main's wait loop

void OnSignal(int) {
    stopRequested.store(true);
}

constexpr const char* kUsage =
    "usage: partygame-services [--listen ADDR:PORT] [--database CONNSTRING] [--cert FILE --key FILE]\n"
    "                          [--relay HOST:PORT] [--threads N] [--help]\n"
    "  --listen ADDR:PORT   address and TCP port to serve on (default 127.0.0.1:8480)\n"
    "  --database CONN      the PostgreSQL database (default: $PARTYGAME_DATABASE_URL)\n"
    "  --cert FILE          TLS certificate (PEM); with --key the server speaks HTTPS\n"
    "  --key FILE           TLS private key (PEM)\n"
    "  --relay HOST:PORT    the UDP relay that relay allocations name\n"
    "  --threads N          requests served at once, 1 to 256 (default 8)\n";

struct ServerOptions {
    server::HttpServerOptions http;
    std::string database;
    std::string relayHost;
    uint16_t relayPort = 0;
    bool help = false;
};

using servercommandline::ParseEndpoint;

bool ParseOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
    options.http.port = 8480;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            options.help = true;
            return true;
        }
        if (arg != "--listen" && arg != "--database" && arg != "--cert" && arg != "--key" &&
            arg != "--relay" && arg != "--threads") {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 == args.size() || args[i + 1].empty()) {
            error = arg + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (arg == "--listen") {
            if (!ParseEndpoint(value, options.http.listenAddress, options.http.port)) {
                error = "--listen needs ADDR:PORT with a port of 0 to 65535";
                return false;
            }
        } else if (arg == "--database") {
            options.database = value;
        } else if (arg == "--cert") {
            options.http.certFile = value;
        } else if (arg == "--key") {
            options.http.keyFile = value;
        } else if (arg == "--relay") {
            if (!ParseEndpoint(value, options.relayHost, options.relayPort) || options.relayPort == 0) {
                error = "--relay needs HOST:PORT with a port of 1 to 65535";
                return false;
            }
        } else {
            if (!servercommandline::ParseNumber(value, options.http.threads) || options.http.threads < 1 ||
                options.http.threads > 256) {
                error = "--threads needs a whole number from 1 to 256";
                return false;
            }
        }
    }
    if (options.http.certFile.empty() != options.http.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    return servercommandline::ResolveDatabase(options.database, error);
}

}  // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    if (const auto code = servercommandline::ExitCodeBeforeStart(argc, argv, options, ParseOptions, kUsage))
        return *code;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    engine::Log log;
    // A database connection for each request served at once.
    // Allocations name the relay when one is given; otherwise each names its host's own endpoint.
    std::optional<services::embedded::RelayEndpoint> relay;
    if (!options.relayHost.empty())
        relay = services::embedded::RelayEndpoint{options.relayHost, options.relayPort};
    auto backend = std::make_shared<server::ServerBackend>(options.database, options.http.threads, relay);
    try {
        backend->Open();
    } catch (const std::exception& e) {
        // The database's own message, never the connection string.
        log.Error(std::string("services server: the database cannot be opened: ") + e.what());
        return 1;
    }

    server::ServicesHttpServer http(backend, services::WallClockSeconds, options.http, log);
    if (!http.Start()) return 1;
    log.Info("services server: serving on " + http.Url());
    while (!stopRequested.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    log.Info("services server: stopping");
    http.Stop();
    return 0;
}
