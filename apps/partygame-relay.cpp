// The UDP relay between session hosts and the clients that joined them by a relay allocation.
//
//   partygame-relay --listen ADDR:PORT [--database CONNSTRING] [--idle-timeout S] [--help]
//
// The allocations it checks binds against live in the services' database: --database, or the
// environment variable PARTYGAME_DATABASE_URL when the option is not given. The connection string
// may hold a password, so it is never printed. A bad option exits with status 2; a database or
// socket that cannot be opened exits with status 1. SIGINT and SIGTERM stop the relay.
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ServerCommandLine.h"
#include "engine/log/Log.h"
#include "server/RelayServer.h"
#include "server/ServerBackend.h"
#include "services/embedded/RelayStore.h"

namespace {

std::atomic<bool> stopRequested{false};  // set by SIGINT/SIGTERM; read by the relay's loop

void OnSignal(int) {
    stopRequested.store(true);
}

constexpr const char* kUsage =
    "usage: partygame-relay --listen ADDR:PORT [--database CONNSTRING] [--idle-timeout S]\n"
    "  --listen ADDR:PORT   numeric IPv4 address and UDP port to listen on\n"
    "  --database CONN      the services' database (default: $PARTYGAME_DATABASE_URL)\n"
    "  --idle-timeout S     seconds after which a silent binding is dropped (default 60)\n";

struct RelayOptions {
    std::string address;
    uint16_t port = 0;
    std::string database;
    double idleTimeout = server::RelayServer::kDefaultIdleTimeout;
    bool help = false;
};

using servercommandline::ParseNumber;

bool ParseOptions(const std::vector<std::string>& args, RelayOptions& options, std::string& error) {
    bool listen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            options.help = true;
            return true;
        }
        if (arg != "--listen" && arg != "--database" && arg != "--idle-timeout") {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 == args.size()) {
            error = arg + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (arg == "--listen") {
            if (!servercommandline::ParseEndpoint(value, options.address, options.port)) {
                error = "--listen needs ADDR:PORT with a port of 0 to 65535";
                return false;
            }
            listen = true;
        } else if (arg == "--database") {
            options.database = value;
        } else if (!ParseNumber(value, options.idleTimeout) || !(options.idleTimeout > 0) ||
                   options.idleTimeout > 24 * 3600) {
            error = "--idle-timeout needs a number of seconds above 0, at most 86400";
            return false;
        }
    }
    if (!listen) {
        error = "--listen ADDR:PORT is required";
        return false;
    }
    return servercommandline::ResolveDatabase(options.database, error);
}

}  // namespace

int main(int argc, char** argv) {
    RelayOptions options;
    if (const auto code = servercommandline::ExitCodeBeforeStart(argc, argv, options, ParseOptions, kUsage))
        return *code;

    engine::Log log;
    server::ServerBackend backend(options.database);
    try {
        backend.Open();
    } catch (const std::exception& error) {
        log.Error(std::string("relay: cannot open the services' database: ") + error.what());
        return 1;
    }
    services::embedded::RelayStore& store = backend.relay();

    using Clock = std::chrono::steady_clock;
    const auto epoch = Clock::now();
    server::RelayServer relay(
        [&store](const std::string& allocationId, std::span<const uint8_t> key) {
            return store.Authorize(allocationId, key);
        },
        [epoch] { return std::chrono::duration<double>(Clock::now() - epoch).count(); }, &log,
        options.idleTimeout);
    if (!relay.Listen(options.address, options.port)) return 1;
    log.Info("relay: listening on " + options.address + ":" + std::to_string(relay.BoundPort()));

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    relay.Run(stopRequested);
    log.Info("relay: stopped");
    return 0;
}
