/*
 * Turns relay requests into tasks that run a RelayStore operation on the back end. The public
 * methods only build a small lambda; Call checks the session, copies what the job needs and hands
 * it to RunOnBackend. A database failure is logged and reaches the caller as a
 * RelayServiceException.
 */
#include "services/embedded/EmbeddedRelayService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/embedded/RelayStore.h"

namespace services::embedded {

namespace {

// A UDP port on `address` that nothing is bound to right now, chosen by the system.
uint16_t FindFreeUdpPort(const std::string& address) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 makes bind pick an unused port; getsockname then writes the chosen one back into
    // addr.
    addr.sin_port = 0;
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        throw RelayServiceException(RelayExceptionReason::InvalidArgument,
                                    "The relay host address is not IPv4.");
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw RelayServiceException(RelayExceptionReason::NetworkError, "No socket for the relay endpoint.");
    socklen_t length = sizeof addr;
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
    ::close(fd);
    if (!ok)
        throw RelayServiceException(RelayExceptionReason::NetworkError,
                                    "No free UDP port for the relay endpoint.");
    // The port is in network byte order: 50000 is stored as the bytes C3 50, which a little-endian
    // machine would read as 20675 without the conversion.
    return ntohs(addr.sin_port);
}

}  // namespace

EmbeddedRelayService::EmbeddedRelayService(engine::App& app, std::shared_ptr<EmbeddedBackend> backend,
                                           std::shared_ptr<SessionState> session, Clock clock,
                                           std::string hostAddress)
    : app_(app),
      backend_(std::move(backend)),
      session_(std::move(session)),
      clock_(std::move(clock)),
      hostAddress_(std::move(hostAddress)) {}

// Runs work(store, token, now) and gives its result as a task. Both returns need the same type for
// auto to be deduced, so R is worked out from that call.
template <class Work>
auto EmbeddedRelayService::Call(Work work) {
    using R = std::invoke_result_t<Work&, RelayStore&, const std::string&, double>;
    if (!session_->signedIn)
        return engine::Task<R>::FromException(std::make_exception_ptr(
            RelayServiceException(RelayExceptionReason::Unauthorized, "Sign in before using the relay.")));
    engine::Log* log = &app_.log();
    // The job owns copies of the token and the back end pointer, so it does not read the session
    // later. The clock is read when the job runs, not when it is queued.
    return RunOnBackend(
        app_,
        [backend = backend_, clock = clock_, token = session_->token, work]() mutable {
            return work(backend->relay(), token, clock());
        },
        [log](const DatabaseError& e) {
            log->Warning(std::string("Relay service unavailable: ") + e.what());
            throw RelayServiceException(RelayExceptionReason::NetworkError,
                                        "The relay service is unavailable.");
        });
}

engine::Task<Allocation> EmbeddedRelayService::CreateAllocation(int maxConnections) {
    // The port is found inside the job, before Create is entered, so a bad address throws without
    // touching the store.
    return Call(
        [maxConnections, address = hostAddress_](RelayStore& store, const std::string& token, double now) {
            return store.Create(token, maxConnections, address, FindFreeUdpPort(address), now);
        });
}

engine::Task<std::string> EmbeddedRelayService::GetJoinCode(const std::string& allocationId) {
    return Call([allocationId](RelayStore& store, const std::string& token, double now) {
        return store.GetJoinCode(token, allocationId, now);
    });
}

engine::Task<JoinAllocation> EmbeddedRelayService::JoinAllocationByCode(const std::string& joinCode) {
    return Call([joinCode](RelayStore& store, const std::string& token, double now) {
        return store.Join(token, joinCode, now);
    });
}

}  // namespace services::embedded
