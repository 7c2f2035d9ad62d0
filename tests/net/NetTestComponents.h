#pragma once

// Networked components, scenes and templates shared by the networking tests, and a per-App trace
// that records what each peer saw, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkList.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkVariable.h"
#include "net/RpcTable.h"
#include "net/SessionContext.h"
#include "net/SpawnManager.h"
#include "net/Transport.h"
#include "tests/support/NetWorld.h"

namespace nettest {

// Lines of what happened on one peer, in order.
struct Trace {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    bool Has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t Count(const std::string& line) const {
        return size_t(std::count(lines.begin(), lines.end(), line));
    }
    // Lines that start with `prefix`, in order.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    void Clear() { lines.clear(); }
};
inline Trace& TraceOf(engine::App& app) {
    return app.Slot<Trace>();
}
inline Trace& Here() {
    return engine::App::Current().Slot<Trace>();
}

// A received float in whole units for trace lines. Damaged input (the fuzz test's) may hold any bit
// pattern, and converting a value outside int's range to int is undefined, so such values read as
// "invalid".
inline std::string WholeUnits(float value) {
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f) return "invalid";
    return std::to_string(static_cast<int>(value));
}

// A remote call as a receiver saw it.
struct Call {
    std::string name;
    int value = 0;
    net::ClientId sender = 0;
    bool operator==(const Call&) const = default;
};
struct CallLog {
    std::vector<Call> calls;
    size_t Count(const std::string& name) const {
        return size_t(
            std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
    }
};
inline CallLog& CallsOf(engine::App& app) {
    return app.Slot<CallLog>();
}

// A networked component with a value of every permission, a list, and a call for every target.
class TestPlayer : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(TestPlayer, NET_RPC(ToServerRpc, net::Target::Server, net::From::Anyone),
                  NET_RPC(OwnerToServerRpc, net::Target::Server, net::From::Owner),
                  NET_RPC(ToOwnerRpc, net::Target::Owner, net::From::Server),
                  NET_RPC(EveryoneRpc, net::Target::Everyone, net::From::Anyone),
                  NET_RPC(NotServerRpc, net::Target::NotServer, net::From::Anyone),
                  NET_RPC(ClientsAndHostRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(NotMeRpc, net::Target::NotMe, net::From::Anyone),
                  NET_RPC(SpecifiedRpc, net::Target::SpecifiedInParams, net::From::Server),
                  NET_RPC(UnreliableRpc, net::Target::Everyone, net::From::Server, net::Delivery::Unreliable))

    TestPlayer()
        : score(this, "score", 0),
          speed(this, "speed", 0.0f, net::ReadPermission::Everyone, net::WritePermission::Owner),
          secret(this, "secret", 0, net::ReadPermission::Owner, net::WritePermission::Server),
          items(this, "items") {}

    net::NetworkVariable<int> score;
    net::NetworkVariable<float> speed;
    net::NetworkVariable<int> secret;
    net::NetworkList<int> items;

    void ToServerRpc(int value, net::RpcParams p = {}) {
        NET_RPC_SEND(ToServerRpc, value, p);
        Record("ToServer", value, p);
    }
    void OwnerToServerRpc(int value, net::RpcParams p = {}) {
        NET_RPC_SEND(OwnerToServerRpc, value, p);
        Record("OwnerToServer", value, p);
    }
    void ToOwnerRpc(int value, net::RpcParams p = {}) {
        NET_RPC_SEND(ToOwnerRpc, value, p);
        Record("ToOwner", value, p);
    }
    void EveryoneRpc(int value, net::RpcParams p = {}) {
        NET_RPC_SEND(EveryoneRpc, value, p);
        Record("Everyone", value, p);
        // What the peer knows when the call runs: values written before it have arrived.
        Here().Add("everyone " + std::to_string(value) + " speed=" + WholeUnits(speed.Value()));
    }
    void NotServerRpc(int value, net::RpcParams p = {}) {
        NET_RPC_SEND(NotServerRpc, value, p);
        Record("NotServer", value, p);
    }
    void ClientsAndHostRpc(int value, net::RpcParams p = {}) {
        NET_RPC_SEND(ClientsAndHostRpc, value, p);
        Record("ClientsAndHost", value, p);
    }
    void NotMeRpc(int value, net::RpcParams p = {}) {
        NET_RPC_SEND(NotMeRpc, value, p);
        Record("NotMe", value, p);
    }
    void SpecifiedRpc(int value, net::RpcParams p) {
        NET_RPC_SEND(SpecifiedRpc, value, p);
        Record("Specified", value, p);
    }
    void UnreliableRpc(int value) {
        NET_RPC_SEND(UnreliableRpc, value);
        CallsOf(app()).calls.push_back({"Unreliable", value, 0});
    }

    void OnNetworkSpawn() override {
        Here().Add("spawn player" + std::to_string(NetworkObjectId()) +
                   " owner=" + std::to_string(OwnerClientId()) + " score=" + std::to_string(score.Value()) +
                   " items=" + std::to_string(items.Count()));
    }
    void OnNetworkDespawn() override { Here().Add("despawn player" + std::to_string(NetworkObjectId())); }
    void OnGainedOwnership() override { Here().Add("gained player" + std::to_string(NetworkObjectId())); }
    void OnLostOwnership() override { Here().Add("lost player" + std::to_string(NetworkObjectId())); }

private:
    void Record(const char* name, int value, const net::RpcParams& p) {
        CallsOf(app()).calls.push_back({name, value, p.Receive.SenderClientId});
    }
};

// A component of a scene-placed object: a round counter, a list of names, one broadcast call.
class TestBoard : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(TestBoard, NET_RPC(AnnounceRpc, net::Target::Everyone, net::From::Server),
                  NET_RPC(ReportRpc, net::Target::Server, net::From::Anyone))

    TestBoard() : round(this, "round", 0), names(this, "names") {}

    net::NetworkVariable<int> round;
    net::NetworkList<std::string> names;

    void AnnounceRpc(int value) {
        NET_RPC_SEND(AnnounceRpc, value);
        // What the peer knows when the call runs: values written before the call have arrived.
        Here().Add("announce " + std::to_string(value) + " round=" + std::to_string(round.Value()));
    }
    void ReportRpc(std::string text, net::RpcParams p = {}) {
        NET_RPC_SEND(ReportRpc, text, p);
        Here().Add("report " + text + " from " + std::to_string(p.Receive.SenderClientId));
    }

    void OnNetworkSpawn() override {
        Here().Add("spawn " + gameObject().name() + " round=" + std::to_string(round.Value()) +
                   " names=" + std::to_string(names.Count()));
    }
    void OnNetworkDespawn() override { Here().Add("despawn " + gameObject().name()); }
};

// Registers the scenes and templates: "Arena" and "Arena2" each place a "Board" and a "Crate";
// "Empty" has nothing networked; the template "Player" is a TestPlayer.
inline void RegisterContent(engine::App& app) {
    auto placeBoard = [](engine::App& a) {
        engine::GameObject& board = a.CreateGameObject("Board");
        board.AddComponent<net::NetworkObject>();
        board.AddComponent<TestBoard>();
        engine::GameObject& crate = a.CreateGameObject("Crate");
        crate.AddComponent<net::NetworkObject>();
    };
    app.sceneManager().RegisterScene("Arena", placeBoard);
    app.sceneManager().RegisterScene("Arena2", placeBoard);
    app.sceneManager().RegisterScene("Empty", [](engine::App&) {});
    app.RegisterTemplate("Player", [](engine::GameObject& root) {
        root.AddComponent<net::NetworkObject>();
        root.AddComponent<TestPlayer>();
    });
}

// Records the manager's notices in the App's trace.
inline void TraceNotices(net::NetworkManager& m) {
    engine::App* app = &m.app();
    m.OnServerStarted.Add([app] { TraceOf(*app).Add("server started"); });
    m.OnClientConnectedCallback.Add(
        [app](net::ClientId id) { TraceOf(*app).Add("connected " + std::to_string(id)); });
    m.OnClientDisconnectCallback.Add(
        [app](net::ClientId id) { TraceOf(*app).Add("disconnected " + std::to_string(id)); });
    m.OnClientStopped.Add(
        [app](bool host) { TraceOf(*app).Add(std::string("client stopped ") + (host ? "host" : "client")); });
    m.OnServerStopped.Add(
        [app](bool host) { TraceOf(*app).Add(std::string("server stopped ") + (host ? "host" : "server")); });
}

inline testsupport::NetWorldOptions Options(size_t clients = 3) {
    testsupport::NetWorldOptions o;
    o.clients = clients;
    o.setup = RegisterContent;
    o.configure = [](net::NetworkManager& m) {
        m.AddNetworkPrefab("Player");
        TraceNotices(m);
    };
    return o;
}

// The component T on the object named `name` of peer i, or null.
template <class T>
T* Find(testsupport::NetWorld& world, size_t i, const std::string& name) {
    engine::GameObject* o = world.In(i, [&] { return world.app(i).Find(name); });
    return o ? o->GetComponent<T>() : nullptr;
}

// The component T on peer i's copy of the spawned object `id`, or null.
template <class T>
T* ById(testsupport::NetWorld& world, size_t i, net::ObjectId id) {
    net::NetworkObject* o = world.manager(i).Spawning().Find(id);
    return o ? o->GetComponent<T>() : nullptr;
}

// Host: instantiates a "Player" and spawns it owned by `owner`.
inline TestPlayer* SpawnPlayer(testsupport::NetWorld& world, net::ClientId owner, const std::string& name) {
    return world.In(0, [&] {
        engine::GameObject& object = world.host().Instantiate("Player");
        object.SetName(name);
        auto* no = object.GetComponent<net::NetworkObject>();
        return no->SpawnWithOwnership(owner) == net::SpawnResult::Ok ? object.GetComponent<TestPlayer>()
                                                                     : nullptr;
    });
}

// A host and three clients in "Arena", connected, with the traces of getting there cleared.
struct ArenaWorld {
    testsupport::NetWorld world{Options(3)};
    ArenaWorld() {
        world.LoadSceneEverywhere("Arena");
        EXPECT_TRUE(world.ConnectAll());
        world.StepFrames(2);
        for (size_t i = 0; i < world.size(); ++i) TraceOf(world.app(i)).Clear();
    }
    TestBoard& board(size_t i) { return *Find<TestBoard>(world, i, "Board"); }
};

// Messages a client sends by hand, past the checks of its own side: what a hostile client can do.
// A TestPlayer call on `object` with one int argument:
inline void ForgeCall(net::SessionContext& client, net::ObjectId object, const char* call, int value) {
    net::Writer body;
    body.WriteVarUInt(object);
    body.WriteVarUInt(0);  // the TestPlayer component
    body.WriteVarUInt(TestPlayer::StaticRpcTable().FindByName(net::Hash32(call))->id);
    body.WriteVarInt(value);
    client.SendToServer(net::Channel::Reliable, net::MessageKind::RemoteCall, body.Data());
}
// A change of a float value of the TestPlayer on `object`:
inline void ForgeValueChange(net::SessionContext& client, net::ObjectId object, const char* value, float to) {
    net::Writer body;
    body.WriteVarUInt(object);
    body.WriteVarUInt(0);  // the TestPlayer component
    body.WriteVarUInt(net::Hash32(value));
    body.WriteFloat(to);
    client.SendToServer(net::Channel::Reliable, net::MessageKind::VariableDelta, body.Data());
}

// A transport that forwards everything to another one; tests override Poll to tap or reorder what
// arrives.
class ForwardingTransport : public net::Transport {
public:
    explicit ForwardingTransport(std::unique_ptr<net::Transport> inner) : inner_(std::move(inner)) {}

    bool StartServer() override { return inner_->StartServer(); }
    bool StartClient() override { return inner_->StartClient(); }
    void Send(net::ConnectionId c, net::Channel ch, std::span<const uint8_t> p) override {
        inner_->Send(c, ch, p);
    }
    void Flush() override { inner_->Flush(); }
    bool Poll(net::TransportEvent& out) override { return inner_->Poll(out); }
    void DisconnectRemote(net::ConnectionId c) override { inner_->DisconnectRemote(c); }
    void Shutdown() override { inner_->Shutdown(); }
    net::ConnectionId ServerConnectionId() const override { return inner_->ServerConnectionId(); }
    void SetSettings(const net::TransportSettings& s) override { inner_->SetSettings(s); }
    double Now() const override { return inner_->Now(); }

protected:
    net::Transport& inner() { return *inner_; }

private:
    std::unique_ptr<net::Transport> inner_;
};

}  // namespace nettest
