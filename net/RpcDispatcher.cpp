/*
 * Decides for each remote call where it travels and whether it runs locally. Sending takes two
 * steps that share targets_ and open_: Begin picks the connections and hands out a writer, the
 * caller writes the parameters, then Route closes the message and copies it to the remaining
 * targets. Receiving goes through OnRemoteCall, which resolves the object, component and
 * declaration, checks the sender, and on the server forwards before delivering. IsTarget serves
 * both the server's own sends and its forwarding, while RouteFromClient gives Begin and Route the
 * same answer on a client.
 */
#include "net/RpcDispatcher.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "net/MessageKind.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/SessionContext.h"
#include "net/SpawnManager.h"

namespace net {

namespace {

Channel ChannelOf(const RpcDecl& decl) {
    return decl.delivery == Delivery::Unreliable ? Channel::Unreliable : Channel::Reliable;
}

std::string_view FromName(From from) {
    return from == From::Server ? "the server" : from == From::Owner ? "the owner" : "anyone";
}

bool Contains(std::span<const ClientId> ids, ClientId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Upper limit on the target ids one client message may list; OnRemoteCall treats a longer list as
// malformed.
constexpr size_t kMaxSpecifiedTargets = 1024;

}  // namespace

// Must be followed by Route once the parameters are written, since the message opened here stays
// open until then. A null result means the call was refused and nothing was opened; a call that
// merely has no remote target still gets a writer.
Writer* RpcDispatcher::Begin(NetworkBehaviour& behaviour, const RpcDecl& decl, const RpcParams* params) {
    bool allowed = decl.from == From::Anyone || (decl.from == From::Server && manager_.IsServer()) ||
                   (decl.from == From::Owner && behaviour.IsOwner());
    if (!allowed) {
        ++refused_;
        manager_.log().Warning("RemoteCall: " + std::string(decl.name) + " on '" +
                               behaviour.gameObject().name() + "' was not sent: only " +
                               std::string(FromName(decl.from)) + " may send it");
        return nullptr;
    }
    // A view into the caller's params, empty when none were given; a SpecifiedInParams call then
    // has no targets.
    std::span<const ClientId> specified;
    if (params) specified = params->Send.TargetClientIds;
    const ClientId self = manager_.LocalClientId();
    const bool server = manager_.IsServer();
    targets_.clear();
    if (server) {
        if (decl.target != Target::Server)
            session_.ForEachSynchronizedClient([&](ClientId client, ConnectionId connection) {
                // The local client is skipped because Route decides separately whether the call
                // runs here.
                if (client != self && IsTarget(behaviour, decl, client, self, specified))
                    targets_.push_back(connection);
            });
    } else if (RouteFromClient(behaviour, decl, specified).send) {
        targets_.push_back(session_.ServerConnection());
    }
    // Only the first target's message is opened. The others receive its finished bytes in Route,
    // so the parameters are encoded once however many targets there are.
    std::vector<uint8_t>* out =
        targets_.empty() ? nullptr
                         : session_.OpenMessage(targets_.front(), ChannelOf(decl), MessageKind::RemoteCall);
    // With no target, or no message opened, the parameters go to a scratch writer that is never
    // sent, so the caller can write them the same way in either case.
    if (!out) {
        args_.Clear();
        return &args_;
    }
    open_ = true;
    batch_.Retarget(*out);
    batch_.WriteVarUInt(behaviour.NetworkObjectId());
    batch_.WriteVarUInt(behaviour.behaviourIndex());
    if (server) {
        // The low bit is the forwarded flag, left at 0 here: call id 5 goes out as 10.
        batch_.WriteVarUInt(uint64_t{decl.id} << 1);  // sent by the server itself: no sender id
    } else {
        batch_.WriteVarUInt(decl.id);
        if (decl.target == Target::SpecifiedInParams) {
            size_t others = 0;
            // The count precedes the ids on the wire, so it is taken first with the same test as
            // the writing loop. Client 2 naming {2, 5, 5} writes count 2, then 5 and 5; its own id
            // is left out because Route runs the call here.
            for (ClientId id : specified) others += id != self;
            batch_.WriteVarUInt(others);
            for (ClientId id : specified)
                if (id != self) batch_.WriteVarUInt(id);
        }
    }
    return &batch_;
}

// `sender` matters only for NotMe: it is the server's own id when Begin asks and the originating
// client when Forward asks.
bool RpcDispatcher::IsTarget(const NetworkBehaviour& behaviour, const RpcDecl& decl, ClientId client,
                             ClientId sender, std::span<const ClientId> specified) const {
    // `client` is a remote client of the server here.
    switch (decl.target) {
        case Target::Server:
            return false;
        case Target::Owner:
            return client == behaviour.OwnerClientId();
        case Target::NotServer:
        case Target::Everyone:
        case Target::ClientsAndHost:
            return true;
        case Target::NotMe:
            return client != sender;
        case Target::SpecifiedInParams:
            return Contains(specified, client);
    }
    return false;
}

// Re-encodes the routing fields in the server-to-client form and appends the parameters as raw
// bytes, without decoding them.
void RpcDispatcher::Forward(const NetworkBehaviour& behaviour, const RpcDecl& decl, ClientId sender,
                            std::span<const ClientId> specified, std::span<const uint8_t> args) {
    if (decl.target == Target::Server) return;
    message_.Clear();
    message_.WriteVarUInt(behaviour.NetworkObjectId());
    message_.WriteVarUInt(behaviour.behaviourIndex());
    // Sets the forwarded flag, which tells the receiver that a sender id follows: call id 5
    // becomes 11.
    message_.WriteVarUInt((uint64_t{decl.id} << 1) | 1);
    message_.WriteVarUInt(sender);
    message_.WriteBytes(args);
    // The sender ran the call itself when it was a target.
    session_.SendToSynchronizedClients(
        ChannelOf(decl), MessageKind::RemoteCall, message_.Data(), [&](ClientId client) {
            // For Everyone sent by client 3 with clients 3, 4 and 5 connected and synchronized,
            // this picks 4 and 5.
            return client != sender && IsTarget(behaviour, decl, client, sender, specified);
        });
}

// Starts from ClientRoute's defaults, send but don't run here, and each case changes what differs.
// NotServer is still sent, because the server has to forward it to the other clients.
RpcDispatcher::ClientRoute RpcDispatcher::RouteFromClient(const NetworkBehaviour& behaviour,
                                                          const RpcDecl& decl,
                                                          std::span<const ClientId> specified) const {
    const ClientId self = manager_.LocalClientId();
    ClientRoute route;
    switch (decl.target) {
        case Target::Server:
        case Target::NotMe:
            break;
        case Target::Owner:
            route.runHere = behaviour.IsOwner();
            route.send = !route.runHere;
            break;
        case Target::NotServer:
        case Target::Everyone:
        case Target::ClientsAndHost:
            route.runHere = true;
            break;
        case Target::SpecifiedInParams:
            route.runHere = Contains(specified, self);
            // False for an empty list and for one naming only this client, so such a call never
            // leaves the machine.
            route.send =
                std::any_of(specified.begin(), specified.end(), [&](ClientId id) { return id != self; });
            break;
    }
    return route;
}

// Finishes what Begin started and fills `local`, the parameters a local run sees, with this client
// as the sender. The return value tells whether to run the body here.
bool RpcDispatcher::Route(NetworkBehaviour& behaviour, const RpcDecl& decl, const RpcParams* params,
                          RpcParams& local) {
    if (params) local = *params;
    const ClientId self = manager_.LocalClientId();
    local.Receive.SenderClientId = self;
    std::span<const ClientId> specified;
    if (params) specified = params->Send.TargetClientIds;
    // open_ is set only when Begin opened a real message; for a call written to the scratch writer
    // there is nothing to close.
    if (open_) {
        open_ = false;
        // The first target already has the message in its batch, so copying starts at index 1, and
        // an empty result sends no copies.
        const std::span<const uint8_t> framed = session_.CloseMessage();
        if (!framed.empty())
            for (size_t i = 1; i < targets_.size(); ++i)
                session_.SendFramed(targets_[i], ChannelOf(decl), framed);
    }
    if (decl.target == Target::SpecifiedInParams && specified.empty())
        manager_.log().Warning("RemoteCall: " + std::string(decl.name) + " names no target clients");

    if (!manager_.IsServer()) return RouteFromClient(behaviour, decl, specified).runHere;
    // Here the server is itself the caller, so NotMe excludes it, whereas for a client's call in
    // OnRemoteCall NotMe includes it.
    switch (decl.target) {
        case Target::Server:
        case Target::Everyone:
            return true;
        case Target::Owner:
            return behaviour.OwnerClientId() == self;
        case Target::ClientsAndHost:
            return manager_.IsHost();
        case Target::SpecifiedInParams:
            return Contains(specified, self);
        case Target::NotServer:
        case Target::NotMe:
            return false;
    }
    return false;
}

// `sender` is the original caller. On a client that is the id the server put in a forwarded call,
// so a From::Owner call relayed by the server is still compared with the owner.
bool RpcDispatcher::SenderAllowed(const NetworkBehaviour& behaviour, const RpcDecl& decl,
                                  ClientId sender) const {
    switch (decl.from) {
        case From::Anyone:
            return true;
        case From::Server:
            return sender == ServerClientId;
        case From::Owner:
            return sender == behaviour.OwnerClientId();
    }
    return false;
}

// Returns true even when the parameters don't decode: that case is reported through Reject and not
// counted as delivered. The invoker decodes everything and requires the payload to be used up
// before calling the method, so a bad payload runs none of the body.
bool RpcDispatcher::Deliver(NetworkBehaviour& behaviour, const RpcDecl& decl, ClientId sender,
                            std::span<const uint8_t> args) {
    Reader reader(args);
    RpcParams params;
    params.Receive.SenderClientId = sender;
    // Marks the behaviour as executing this call for the duration of the invoke; it is cleared on
    // the failure path too.
    behaviour.executingRpc_ = decl.nameHash;
    const bool ok = decl.invoke(behaviour, reader, params);
    behaviour.executingRpc_ = 0;
    if (!ok) {
        session_.Reject(sender, [&] {
            return "RemoteCall " + std::string(decl.name) + " on '" + behaviour.gameObject().name() +
                   "' from client " + std::to_string(sender) + " with malformed parameters";
        });
        return true;
    }
    ++delivered_;
    return true;
}

// False is kept for messages whose framing can't be read. Unknown objects, unknown calls and
// refused senders are handled with Reject or Hold and return true.
bool RpcDispatcher::OnRemoteCall(ClientId sender, std::span<const uint8_t> body) {
    Reader reader(body);
    ObjectId objectId = 0;
    uint64_t index = 0;
    uint32_t callId = 0;
    if (!reader.ReadVarUInt(objectId) || !reader.ReadVarUInt(index) || !reader.ReadVarUInt(callId))
        return false;
    const bool fromClient = manager_.IsServer();
    ClientId originalSender = sender;
    if (!fromClient) {
        // From the server: the low bit says whether it forwards another client's call.
        const bool forwarded = callId & 1;
        // Undoes the sender's encoding before the table lookup: 11 gives forwarded and id 5, 10
        // gives id 5 from the server itself.
        callId >>= 1;
        if (forwarded && !reader.ReadVarUInt(originalSender)) return false;
    }

    SpawnManager& spawning = manager_.Spawning();
    NetworkObject* object = spawning.Find(objectId);
    if (!object) {
        // A call can arrive ahead of its object's spawn. The whole body is held, not the unread
        // rest, so it can be parsed again from the start.
        if (spawning.MayStillSpawn(objectId)) {
            spawning.Hold(objectId, sender, Channel::Reliable, MessageKind::RemoteCall, body);
        } else {
            session_.Reject(sender, [&] {
                return "RemoteCall for object " + std::to_string(objectId) + ", which is not spawned here";
            });
        }
        return true;
    }
    NetworkBehaviour* behaviour = object->BehaviourAt(size_t(index));
    const RpcTable* table = behaviour ? behaviour->GetRpcTable() : nullptr;
    const RpcDecl* decl = table ? table->FindById(callId) : nullptr;
    if (!decl) {
        session_.Reject(sender, [&] {
            return "RemoteCall " + std::to_string(callId) + " on component " + std::to_string(index) +
                   " of '" + object->gameObject().name() + "', which has no such call";
        });
        return true;
    }
    // Cleared for each message so that ids from an earlier call can't leak into this one. The list
    // is read only on the server, as messages to clients don't carry it.
    specified_.clear();
    if (fromClient && decl->target == Target::SpecifiedInParams) {
        uint64_t count = 0;
        // An id takes at least one byte, so a count above the remaining bytes can't be genuine: a
        // count of 1000 with 10 bytes left fails before the loop.
        if (!reader.ReadVarUInt(count) || count > reader.Remaining() || count > kMaxSpecifiedTargets)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            ClientId id = 0;
            if (!reader.ReadVarUInt(id)) return false;
            specified_.push_back(id);
        }
    }
    std::span<const uint8_t> args;
    if (!reader.ReadBytes(reader.Remaining(), args)) return false;
    // Checked before Forward, so a refused call reaches no other client.
    if (!SenderAllowed(*behaviour, *decl, originalSender)) {
        ++refused_;
        session_.Reject(sender, [&] {
            return "RemoteCall " + std::string(decl->name) + " on '" + object->gameObject().name() +
                   "' from client " + std::to_string(originalSender) + " refused: only " +
                   std::string(FromName(decl->from)) + " may send it";
        });
        return true;
    }
    if (!fromClient) return Deliver(*behaviour, *decl, originalSender, args);

    // Server: forward to the other targets first, so what the call does here follows it everywhere.
    std::vector<ClientId> specified;
    // Moves the ids to a local so that Forward and the switch below work on a list that no other
    // use of the member can change.
    specified.swap(specified_);
    Forward(*behaviour, *decl, sender, specified, args);
    bool runHere = false;
    const ClientId self = manager_.LocalClientId();
    switch (decl->target) {
        case Target::Server:
        case Target::Everyone:
        // The caller is a remote client, so "not me" includes the server.
        case Target::NotMe:
            runHere = true;
            break;
        case Target::Owner:
            runHere = behaviour->OwnerClientId() == self;
            break;
        case Target::ClientsAndHost:
            runHere = manager_.IsHost();
            break;
        case Target::SpecifiedInParams:
            runHere = Contains(specified, self);
            break;
        case Target::NotServer:
            break;
    }
    // Returns the buffer to the member to keep its capacity, after the last use of the ids and
    // before Deliver runs game code, which may lead back into this dispatcher.
    specified_.swap(specified);
    return runHere ? Deliver(*behaviour, *decl, sender, args) : true;
}

}  // namespace net
