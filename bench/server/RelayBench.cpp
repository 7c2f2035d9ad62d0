// What the relay adds to a datagram's trip: round trips of one datagram client -> host -> client on
// 127.0.0.1, directly and through a RelayServer polled on its own thread, taken in turn so that both
// see the same machine state. The host echoes on a thread of its own. Reports the median round trip
// of each path and their difference (wall time: the trip crosses threads).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/AnchoredTiming.h"
#include "net/RelayProtocol.h"
#include "server/RelayServer.h"

namespace {

namespace protocol = net::relayprotocol;
using Clock = std::chrono::steady_clock;

const std::string kHostId = "11111111-1111-4111-8111-111111111111";
const std::string kClientId = "22222222-2222-4222-8222-222222222222";

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A blocking UDP socket on 127.0.0.1 whose receives give up after 100 ms.
struct Socket {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    uint16_t port = 0;

    Socket() {
        sockaddr_in address = Loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        timeval timeout{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Socket() { ::close(fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void SendTo(uint16_t to, std::span<const uint8_t> bytes) const {
        sockaddr_in address = Loopback(to);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    bool Receive(std::vector<uint8_t>& buffer) const {
        return ::recv(fd, buffer.data(), buffer.size(), 0) >= 0;
    }
};

// Sends `allocationId`'s bind from `socket` until the relay, polled here, acks it.
bool Bind(server::RelayServer& relay, const Socket& socket, const std::string& allocationId) {
    const std::vector<uint8_t> id(allocationId.begin(), allocationId.end()), key(protocol::kKeySize, 1);
    protocol::BindDatagram bind{};
    if (!protocol::EncodeBind(id, key, bind)) return false;
    std::vector<uint8_t> buffer(64);
    for (int attempt = 0; attempt < 20; ++attempt) {
        socket.SendTo(relay.BoundPort(), bind);
        relay.Poll(10);
        if (::recv(socket.fd, buffer.data(), buffer.size(), MSG_DONTWAIT) == ssize_t(protocol::kAckSize))
            return true;
    }
    return false;
}

void BM_RelayAddedLatency(benchmark::State& state) {
    const auto size = size_t(state.range(0));
    const auto epoch = Clock::now();
    server::RelayServer relay(
        [](const std::string& id,
           std::span<const uint8_t>) -> std::optional<services::embedded::RelayAuthorization> {
            if (id == kHostId) return services::embedded::RelayAuthorization{true, {}, 4};
            if (id == kClientId) return services::embedded::RelayAuthorization{false, kHostId, 1};
            return std::nullopt;
        },
        [epoch] { return std::chrono::duration<double>(Clock::now() - epoch).count(); }, nullptr);
    Socket host, relayedClient, directClient;
    if (!relay.Listen("127.0.0.1", 0) || !Bind(relay, host, kHostId) ||
        !Bind(relay, relayedClient, kClientId)) {
        state.SkipWithError("the relay did not bind the host and the client");
        return;
    }

    std::atomic<bool> stop{false};
    std::thread relayThread([&] { relay.Run(stop); });
    std::thread echoThread([&] {
        std::vector<uint8_t> buffer(65536);
        while (!stop.load()) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(host.fd, buffer.data(), buffer.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &length);
            if (got > 0)
                ::sendto(host.fd, buffer.data(), size_t(got), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    });

    const std::vector<uint8_t> datagram(size, 0x5a);
    std::vector<uint8_t> buffer(65536);
    std::vector<double> direct, relayed;
    bool lost = false;
    // One round trip from `client` to `to` and back, in microseconds; nothing when it was lost.
    auto roundTrip = [&](const Socket& client, uint16_t to, std::vector<double>& samples) {
        const auto start = Clock::now();
        client.SendTo(to, datagram);
        if (!client.Receive(buffer)) {
            lost = true;
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    };
    for (auto _ : state) {
        roundTrip(directClient, host.port, direct);
        roundTrip(relayedClient, relay.BoundPort(), relayed);
    }
    stop.store(true);
    relayThread.join();
    echoThread.join();
    if (lost) state.SkipWithError("a datagram was lost");
    const double directMedian = benchsupport::Median(direct), relayedMedian = benchsupport::Median(relayed);
    state.counters["direct_us"] = directMedian;
    state.counters["relayed_us"] = relayedMedian;
    state.counters["added_us"] = relayedMedian - directMedian;
}
BENCHMARK(BM_RelayAddedLatency)->Arg(64)->Arg(1200)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
