// A client process of the server tests: a player on "another machine" that reaches the others only
// through the services server and the relay. It signs in as its own guest, then:
//
//   SessionClient <server url> <data folder> host
//     takes a relay allocation and its join code, creates a lobby holding the code, prints
//     "lobby <lobby code> listening", then listens through the relay until one client connects, answers its
//     message "hello host" with "hello client" and prints "host done".
//   SessionClient <server url> <data folder> join <lobby code>
//     joins the lobby by its code, joins the host's allocation by the code in the lobby, connects
//     through the relay, sends "hello host", waits for the answer and prints "client done".
//
// Every wait is bounded; a failure prints what failed and exits 1.

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "game/matchmaking/RelayTransport.h"
#include "net/EnetTransport.h"
#include "services/Services.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

constexpr const char* JoinCodeKey = "RelayJoinCode";

// Points the transport at the relay as the game does; the server must have answered a relayed
// allocation, or the session would not go through the relay at all.
void UseRelay(net::EnetTransport& transport, const services::Allocation& allocation, bool isHost,
              const std::vector<uint8_t>& hostConnectionData) {
    if (!allocation.relayed) throw std::runtime_error("the allocation does not go through the relay");
    if (!ApplyRelayData(&transport, allocation, isHost, "udp", hostConnectionData))
        throw std::runtime_error("the allocation has no udp endpoint");
}

// Polls the transport until `done` says so, for at most `seconds`.
template <class Done>
void PollUntil(net::EnetTransport& transport, double seconds, const char* what, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    net::TransportEvent event;
    for (;;) {
        while (transport.Poll(event))
            if (done(event)) return;
        transport.Flush();
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("timed out: ") + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

int Host(servicestest::Client& client) {
    services::Allocation allocation = client.Await(client.services.Relay().CreateAllocation(4));
    std::string joinCode = client.Await(client.services.Relay().GetJoinCode(allocation.allocationId));
    services::CreateLobbyOptions options;
    options.data[JoinCodeKey] = {services::DataVisibility::Member, joinCode, services::DataIndex::None};
    services::Lobby lobby = client.Await(client.lobby().CreateLobby("Across Machines", 4, options));

    net::EnetTransport transport;
    UseRelay(transport, allocation, true, {});
    if (!transport.StartServer()) throw std::runtime_error("the host could not start");
    std::printf("lobby %s listening\n", lobby.lobbyCode.c_str());
    std::fflush(stdout);

    PollUntil(transport, 30, "the client's message", [&](const net::TransportEvent& event) {
        if (event.type != net::TransportEventType::Data || Text(event.payload) != "hello host") return false;
        transport.Send(event.connection, net::Channel::Reliable, Bytes("hello client"));
        return true;
    });
    // Keep serving until the answer is out and the client has gone.
    PollUntil(transport, 30, "the client to leave", [](const net::TransportEvent& event) {
        return event.type == net::TransportEventType::Disconnected;
    });
    std::printf("host done\n");
    return 0;
}

int Join(servicestest::Client& client, const std::string& lobbyCode) {
    services::Lobby lobby = client.Await(client.lobby().JoinLobbyByCode(lobbyCode));
    auto code = lobby.data.find(JoinCodeKey);
    if (code == lobby.data.end()) throw std::runtime_error("the lobby holds no relay join code");
    services::JoinAllocation allocation =
        client.Await(client.services.Relay().JoinAllocationByCode(code->second.value));

    net::EnetTransport transport;
    UseRelay(transport, allocation, false, allocation.hostConnectionData);
    if (!transport.StartClient()) throw std::runtime_error("the client could not start");
    PollUntil(transport, 30, "the connection through the relay", [&](const net::TransportEvent& event) {
        if (event.type == net::TransportEventType::Disconnected)
            throw std::runtime_error("the connect failed");
        return event.type == net::TransportEventType::Connected;
    });
    transport.Send(transport.ServerConnectionId(), net::Channel::Reliable, Bytes("hello host"));
    PollUntil(transport, 30, "the host's answer", [](const net::TransportEvent& event) {
        return event.type == net::TransportEventType::Data && Text(event.payload) == "hello client";
    });
    transport.Shutdown();
    std::printf("client done\n");
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <server url> <data folder> host | join <lobby code>\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1], dataDir = argv[2], command = argv[3];
    services::ServicesOptions options;
    options.dataDir = dataDir;
    options.servicesServer = url;
    servicestest::Client client("session-client", dataDir, options);
    client.Await(client.services.Core().Initialize());
    client.Await(client.auth().SignInAnonymously());
    if (command == "host") return Host(client);
    if (command == "join" && argc >= 5) return Join(client, argv[4]);
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
}
