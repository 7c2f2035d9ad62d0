/*
 * Ties a networked value to its component, decides who may read or write it, and sends its
 * changes. A write passes CheckWrite first; on a spawned object, BeginChange then gives the writer
 * for the new value and EndChange puts the address in front and sends it. Both use the context's
 * change scratch, so one change must be finished before the next begins.
 */
#include "net/NetworkVariable.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

namespace net {

NetworkVariableBase::NetworkVariableBase(NetworkBehaviour* owner, std::string_view name, ReadPermission read,
                                         WritePermission write)
    : behaviour_(owner), name_(name), nameHash_(Hash32(name)), read_(read), write_(write) {
    // Runs before the derived class is constructed, so registration must not call the virtual
    // methods.
    if (behaviour_) behaviour_->RegisterVariable(*this);
}

NetworkVariableBase::~NetworkVariableBase() {
    if (behaviour_) behaviour_->UnregisterVariable(*this);
}

bool NetworkVariableBase::CanClientRead(ClientId clientId) const {
    return read_ == ReadPermission::Everyone || (behaviour_ && behaviour_->OwnerClientId() == clientId);
}

bool NetworkVariableBase::IsReplicating() const {
    return behaviour_ && behaviour_->IsSpawned();
}

bool NetworkVariableBase::CanWrite() const {
    if (!IsReplicating()) return true;  // before the spawn: a local initial value
    return write_ == WritePermission::Server ? behaviour_->IsServer() : behaviour_->IsOwner();
}

bool NetworkVariableBase::CheckWrite(std::string_view operation) const {
    if (CanWrite()) return true;
    // behaviour_ is not null here: without one, CanWrite has already returned true.
    NetworkManager* m = behaviour_->GetNetworkManager();
    behaviour_->app().log().Warning("NetworkVariable '" + name_ + "' on '" + behaviour_->gameObject().name() +
                                    "': client " + std::to_string(m ? m->LocalClientId() : 0) +
                                    " has no permission to " + std::string(operation) + " it (only the " +
                                    (write_ == WritePermission::Server ? "server" : "owner") + " writes it)");
    return false;
}

// Call only while IsReplicating() is true, as SetValue does: neither this nor EndChange checks
// behaviour_ or the manager for null.
Writer& NetworkVariableBase::BeginChange() {
    return behaviour_->GetNetworkManager()->Context().ChangeScratch();
}

void NetworkVariableBase::EndChange() {
    NetworkManager* m = behaviour_->GetNetworkManager();
    Writer& change = m->Context().ChangeScratch(false);
    Writer& w = m->Context().Scratch();
    w.WriteVarUInt(behaviour_->NetworkObjectId());
    w.WriteVarUInt(behaviour_->behaviourIndex());
    w.WriteVarUInt(nameHash_);
    w.WriteBytes(change.Data());
    if (m->IsServer()) {
        // The filter keeps an owner-read value from every client but the owner.
        m->Context().SendToSynchronizedClients(Channel::Reliable, MessageKind::VariableDelta, w.Data(),
                                               [&](ClientId client) { return CanClientRead(client); });
    } else {
        m->Context().SendToServer(Channel::Reliable, MessageKind::VariableDelta, w.Data());
    }
}

}  // namespace net
