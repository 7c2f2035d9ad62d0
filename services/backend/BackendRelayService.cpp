/*
 * Turns relay requests into back end calls through one SessionCaller, which hands each lambda the
 * relay operations, the session token and the services time. A host creates an allocation, for
 * which a free UDP port is looked up first, then asks for the join code of that allocation. A
 * client passes the code to the join call. Arguments are captured by value, so a lambda does not
 * depend on the caller's strings.
 */
#include "services/backend/BackendRelayService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "services/Exceptions.h"

namespace services::backend {

namespace {

// A UDP port on `address` that nothing is bound to right now, chosen by the system.
uint16_t FindFreeUdpPort(const std::string& address) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the system choose, so the number is known only after bind and is read back with
    // getsockname.
    addr.sin_port = 0;
    // inet_pton returns 1 only for a well-formed IPv4 address, so a host name or an IPv6 address
    // is refused before a socket is opened.
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        throw RelayServiceException(RelayExceptionReason::InvalidArgument,
                                    "The relay host address is not IPv4.");
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw RelayServiceException(RelayExceptionReason::NetworkError, "No socket for the relay endpoint.");
    socklen_t length = sizeof addr;
    // The result is kept in a flag so that the socket is closed on success and on failure alike,
    // before anything is thrown.
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
    ::close(fd);
    if (!ok)
        throw RelayServiceException(RelayExceptionReason::NetworkError,
                                    "No free UDP port for the relay endpoint.");
    // The port is in network byte order: without ntohs, 50000 (0xC350) would read as 20675
    // (0x50C3) on a little-endian machine.
    return ntohs(addr.sin_port);
}

}  // namespace

BackendRelayService::BackendRelayService(engine::App& app, std::shared_ptr<ServicesBackend> backend,
                                         std::shared_ptr<SessionState> session, Clock clock,
                                         std::string hostAddress)
    : call_(app, std::move(backend), std::move(session), std::move(clock),
            [](ServicesBackend& backend) -> RelayOperations& { return backend.relay(); },
            {RelayServiceException(RelayExceptionReason::Unauthorized, "Sign in before using the relay."),
             RelayServiceException(RelayExceptionReason::NetworkError, "The relay service is unavailable."),
             "Relay"}),
      hostAddress_(std::move(hostAddress)) {}

engine::Task<Allocation> BackendRelayService::CreateAllocation(int maxConnections) {
    return call_([maxConnections, address = hostAddress_](RelayOperations& store, const std::string& token,
                                                          double now) {
        return store.Create(token, maxConnections, address, FindFreeUdpPort(address), now);
    });
}

engine::Task<std::string> BackendRelayService::GetJoinCode(const std::string& allocationId) {
    return call_([allocationId](RelayOperations& store, const std::string& token, double now) {
        return store.GetJoinCode(token, allocationId, now);
    });
}

engine::Task<JoinAllocation> BackendRelayService::JoinAllocationByCode(const std::string& joinCode) {
    return call_([joinCode](RelayOperations& store, const std::string& token, double now) {
        return store.Join(token, joinCode, now);
    });
}

}  // namespace services::backend
