/*
 * Starts a local-network session as host or client. Both paths settle the player name and the
 * address, write the address to the transport and the preferences, and only then ask
 * ConnectionManager to start, since the transport needs its address first. A host takes the
 * machine's own address, a client the typed one once LanAddress has accepted it. Both leave the
 * result in currentIP, and a bad address ends the start with a notice and false.
 */
#include "game/matchmaking/LANGameManager.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "engine/App.h"
#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/InputField.h"
#include "game/app/Utils.h"
#include "game/app/ui/Toast.h"
#include "game/match/ConnectionManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/matchmaking/LanAddress.h"
#include "net/EnetTransport.h"
#include "net/MemoryTransport.h"
#include "net/NetworkManager.h"

namespace {

// Kept in a slot of the App, so the address outlives the LANGameManager that set it.
struct LanStatics {
    std::string currentIP;
};

constexpr float kNoticeSeconds = 2.0f;

}  // namespace

std::string& LANGameManager::currentIP() {
    return engine::App::Current().Slot<LanStatics>().currentIP;
}

void LANGameManager::Start() {
    if (net::NetworkManager* manager = net::NetworkManager::Singleton()) networkManager = manager;
    engine::PlayerPrefs& prefs = app().prefs();
    if (engine::InputField* field = IP_Text_Field.Get()) field->SetText(prefs.GetString(LAST_IP_KEY, ""));
    if (engine::InputField* field = Username_Text_Field.Get())
        field->SetText(prefs.GetString(LAST_USERNAME_KEY, Utils::GetRandomPlayerName()));
}

void LANGameManager::SetPlayerName() {
    std::string name = Username_Text_Field ? Username_Text_Field->text() : std::string();
    // A name of nothing but whitespace is replaced by a random one; any other is kept as typed,
    // outer spaces included.
    if (name.find_first_not_of(" \t\r\n\v\f") == std::string::npos) name = Utils::GetRandomPlayerName();
    app().prefs().SetString(LAST_USERNAME_KEY, name);
    NetworkGameManager::localPlayerName() = name;
}

// Resolves the machine's own host name and takes the first IPv4 address listed, even if there are
// several. Throws runtime_error when there is none, which StartHost catches.
std::string LANGameManager::GetLocalIPAddress() {
    char hostName[256] = {};
    // One byte less than the zeroed buffer, so the name stays terminated even if it is cut.
    if (gethostname(hostName, sizeof hostName - 1) != 0)
        throw std::runtime_error("No network adapters with an IPv4 address in the system!");
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &found) != 0 || !found)
        throw std::runtime_error("No network adapters with an IPv4 address in the system!");
    // Frees the list on every way out, also if a later call throws.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    app().prefs().SetString(LAST_IP_KEY, text);
    return text;
}

// A port of 0 or less means none was given, and the UDP transport then keeps its own. A port above
// 65535 would wrap in the cast, so callers must pass a valid one.
void LANGameManager::SetTransportAddress(const std::string& host, int port) {
    net::NetworkManager* manager = networkManager.Get();
    if (!manager) manager = net::NetworkManager::Singleton();
    if (!manager) return;
    net::Transport* transport = manager->GetTransport();
    if (auto* udp = dynamic_cast<net::EnetTransport*>(transport)) {
        // Starts from the current data so that settings other than address and port survive.
        net::EnetConnectionData data = udp->connectionData();
        data.address = host;
        if (port > 0) data.port = uint16_t(port);
        udp->SetConnectionData(data);
    } else if (auto* memory = dynamic_cast<net::MemoryTransport*>(transport)) {
        memory->SetAddress(port > 0 ? host + ":" + std::to_string(port) : host);
    }
}

bool LANGameManager::StartHost() {
    SetPlayerName();
    ConnectionManager* connection = ConnectionManager::Instance().Get();
    // Set before the start, so the session opens with this limit.
    if (connection) connection->maxPlayers = maxPlayers;
    try {
        currentIP() = GetLocalIPAddress();
    } catch (const std::runtime_error& error) {
        // A device without an IPv4 address cannot host on the local network: say so, start nothing.
        app().log().Warning(std::string("LANGameManager: ") + error.what());
        Toast::Show(error.what(), kNoticeSeconds);
        return false;
    }
    SetTransportAddress(currentIP(), 0);
    app().prefs().SetString(LAST_IP_KEY, currentIP());
    return connection && connection->StartHost(true);
}

bool LANGameManager::StartClient() {
    SetPlayerName();
    const std::string typed = IP_Text_Field ? IP_Text_Field->text() : std::string();
    // A malformed address would only fail (or wait for a time-out) inside the transport: say so now.
    const std::optional<LanAddress> address = LanAddress::Parse(typed);
    // Returns before currentIP, the transport or the saved address change; only the player name
    // has been stored by now.
    if (!address) {
        app().log().Warning("LANGameManager: the typed host address is not an IPv4 address and port");
        Toast::Show(INVALID_ADDRESS_TEXT, kNoticeSeconds);
        return false;
    }
    // The port is kept only if one was typed: host h with port 7000 gives "h:7000", without it
    // just "h". This text is saved and fills the field next time.
    currentIP() = address->port ? address->host + ":" + std::to_string(*address->port) : address->host;
    SetTransportAddress(address->host, address->port ? *address->port : 0);
    app().prefs().SetString(LAST_IP_KEY, currentIP());
    ConnectionManager* connection = ConnectionManager::Instance().Get();
    // Without a ConnectionManager the result is false, though the address is already saved.
    return connection && connection->StartClient();
}
