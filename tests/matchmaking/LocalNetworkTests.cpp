#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/App.h"
#include "engine/AppFind.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/InputField.h"
#include "game/app/ui/Toast.h"
#include "game/matchmaking/LANGameManager.h"
#include "game/matchmaking/LanAddress.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

LANGameManager& Lan(engine::App& app) {
    return *In(app, [&] { return app.FindObjectOfType<LANGameManager>(); });
}

TEST(LocalNetwork, AClientJoinsAHostOverUdpByTypedAddress) {
    MatchWorld world;
    world.overUdp = true;  // ENet on 127.0.0.1, the host on a free port
    engine::App& host = world.AddPeer("Host");
    engine::App& client = world.AddPeer("Client");

    In(host, [&] {
        Lan(host).Username_Text_Field->SetText("  ");
        EXPECT_TRUE(Lan(host).StartHost());
    });
    ASSERT_TRUE(world.StepUntil([&] { return MatchWorld::Scene(host) == content::kLobbyScene; }));
    const std::string hostAddress = In(host, [] { return LANGameManager::currentIP(); });
    EXPECT_EQ(host.prefs().GetString(LANGameManager::LAST_IP_KEY), hostAddress);
    const std::string hostName = host.prefs().GetString(LANGameManager::LAST_USERNAME_KEY);
    EXPECT_EQ(hostName.rfind("Player", 0), 0u) << "a blank name hosts under a random one: " << hostName;
    EXPECT_EQ(In(host, [] { return ConnectionManager::Instance()->maxPlayers; }), 20);
    const uint16_t port = In(host, [] {
        return static_cast<net::EnetTransport*>(net::NetworkManager::Singleton()->GetTransport())
            ->BoundPort();
    });

    In(client, [&] {
        Lan(client).Username_Text_Field->SetText("Kim");
        Lan(client).IP_Text_Field->SetText("127.0.0.1:" + std::to_string(port));
        EXPECT_TRUE(Lan(client).StartClient());
    });
    ASSERT_TRUE(world.StepUntil(
        [&] { return MatchWorld::RosterCount(host) == 2 && MatchWorld::RosterCount(client) == 2; }));
    EXPECT_EQ(MatchWorld::Roster(host)->GetPlayerData(MatchWorld::ClientId(client)).playerName, "Kim");
    EXPECT_EQ(client.prefs().GetString(LANGameManager::LAST_IP_KEY), "127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(MatchWorld::Manager(client)->currentLobby) << "no lobby record for a local-network session";
}

TEST(LocalNetwork, AMalformedAddressShowsAnErrorAndConnectsNowhere) {
    MatchWorld world;
    engine::App& client = world.AddPeer("Client");
    for (const char* typed : {"", "   ", "256.1.1.1", "1.2.3", "my-host", "1.2.3.4:", "1.2.3.4:0",
                              "1.2.3.4:65536", "1.2.3.4:80x", "1.2.3.4 5", "1.2.3.4:-1"}) {
        In(client, [&] {
            Toast::Dismiss();
            Lan(client).IP_Text_Field->SetText(typed);
            EXPECT_FALSE(Lan(client).StartClient()) << typed;
            EXPECT_EQ(Toast::currentText(), LANGameManager::INVALID_ADDRESS_TEXT) << typed;
        });
        EXPECT_FALSE(MatchWorld::Net(client)->IsClient()) << typed;
    }
}

// A device whose resolver knows no IPv4 address of its own.
class LanWithoutAddress : public LANGameManager {
public:
    std::string GetLocalIPAddress() override {
        throw std::runtime_error("No network adapters with an IPv4 address in the system!");
    }
};

TEST(LocalNetwork, HostingWithoutAnAddressShowsWhyAndStartsNothing) {
    MatchWorld world;
    engine::App& host = world.AddPeer("Host");
    In(host, [&] {
        Toast::Dismiss();
        auto& lan = host.CreateGameObject("No Address").AddComponent<LanWithoutAddress>();
        EXPECT_FALSE(lan.StartHost());
        EXPECT_EQ(Toast::currentText(), "No network adapters with an IPv4 address in the system!");
    });
    world.Step();
    EXPECT_FALSE(MatchWorld::Net(host)->IsListening());
}

TEST(LocalNetwork, AddressParsing) {
    const struct {
        const char* typed;
        const char* host;
        int port;  // 0: none given
    } cases[] = {
        {"192.168.1.20", "192.168.1.20", 0},
        {" 10.0.0.7 ", "10.0.0.7", 0},
        {"127.0.0.1:7777", "127.0.0.1", 7777},
        {"localhost:65535", "localhost", 65535},
    };
    for (const auto& c : cases) {
        const std::optional<LanAddress> address = LanAddress::Parse(c.typed);
        ASSERT_TRUE(address) << c.typed;
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port.value_or(0), c.port) << c.typed;
    }
}

}  // namespace
