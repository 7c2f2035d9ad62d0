/*
 * Mirrors an AnimatorParameters store by comparing it with a snapshot of what was last sent
 * (sent_, sentLayers_, sentVersion_). On the owner, a tick gathers changed values, fired triggers
 * and changed layer states into buffer_, renews the snapshot and passes the bytes to
 * SendBehaviourState. The spawn state has the same layout of three counted lists but carries every
 * non-trigger value and every layer, so Apply decodes both. A change to the layout must therefore
 * be made in both writers and in Apply.
 */
#include "net/NetworkAnimator.h"

#include "engine/GameObject.h"

namespace net {

namespace {

// Length limit that Apply passes for each string it reads: parameter names, trigger names and
// layer states.
constexpr size_t kMaxNameBytes = 256;

using Parameter = AnimatorParameters::Parameter;
using Kind = AnimatorParameters::Kind;

// Compares the kind and all three value fields, whatever the kind. Names are left out because the
// caller has already paired the entries by name.
bool SameValue(const Parameter& a, const Parameter& b) {
    return a.kind == b.kind && a.floatValue == b.floatValue && a.intValue == b.intValue &&
           a.boolValue == b.boolValue;
}

// The kind byte precedes the value because Apply picks the decoding from it. Both callers skip
// triggers, and Apply rejects that kind in this list.
void WriteParameter(Writer& w, const Parameter& p) {
    w.WriteString(p.name);
    w.WriteByte(uint8_t(p.kind));
    switch (p.kind) {
        case Kind::Float:
            w.WriteFloat(p.floatValue);
            break;
        case Kind::Int:
            w.WriteVarInt(p.intValue);
            break;
        case Kind::Bool:
        case Kind::Trigger:
            w.WriteBool(p.boolValue);
            break;
    }
}

}  // namespace

AnimatorParameters* NetworkAnimator::parameters() const {
    return GetComponent<AnimatorParameters>();
}

void NetworkAnimator::Remember(const AnimatorParameters& store) {
    sent_ = store.parameters();
    sentLayers_.clear();
    for (int i = 0; i < store.layerCount(); ++i) sentLayers_.push_back(store.GetLayerState(i));
    sentVersion_ = store.version();
}

void NetworkAnimator::OnNetworkSpawn() {
    if (AnimatorParameters* store = parameters()) {
        Remember(*store);
        store->TakeFiredTriggers(fired_);  // fired before the spawn: already part of its state
    }
}

// Empties the snapshot so that the next tick finds every value and layer new and sends them all.
// UINT64_MAX gets that tick past the version check, which would return early if the store had not
// changed since the last snapshot.
void NetworkAnimator::OnGainedOwnership() {
    sentVersion_ = UINT64_MAX;
    sent_.clear();
    sentLayers_.clear();
}

void NetworkAnimator::OnNetworkTick() {
    AnimatorParameters* store = parameters();
    if (!store || !isActiveAndEnabled() || !IsOwner() || store->version() == sentVersion_) return;
    store->TakeFiredTriggers(fired_);
    buffer_.Clear();
    // Changed values (triggers travel as fired names below). The list is a member so ticks reuse it.
    std::vector<const Parameter*>& changed = changed_;
    changed.clear();
    for (size_t i = 0; i < store->parameters().size(); ++i) {
        const Parameter& p = store->parameters()[i];
        if (p.kind == Kind::Trigger) continue;
        const Parameter* before = nullptr;
        for (const Parameter& s : sent_)
            if (s.name == p.name) before = &s;
        // A parameter missing from the snapshot counts as changed. The pointer leads into the
        // store's own list, so the store must not be altered before the values are written below.
        if (!before || !SameValue(*before, p)) changed.push_back(&p);
    }
    buffer_.WriteVarUInt(changed.size());
    for (const Parameter* p : changed) WriteParameter(buffer_, *p);
    buffer_.WriteVarUInt(fired_.size());
    for (const std::string& t : fired_) buffer_.WriteString(t);
    // The count goes out before the entries, so the layers are compared twice and both conditions
    // must stay the same. With "Idle", "Run" sent before and "Idle", "Jump" now, this writes 1,
    // then index 1 and "Jump".
    size_t layers = 0;
    for (int i = 0; i < store->layerCount(); ++i)
        if (size_t(i) >= sentLayers_.size() || sentLayers_[size_t(i)] != store->GetLayerState(i)) ++layers;
    buffer_.WriteVarUInt(layers);
    for (int i = 0; i < store->layerCount(); ++i)
        if (size_t(i) >= sentLayers_.size() || sentLayers_[size_t(i)] != store->GetLayerState(i)) {
            buffer_.WriteVarUInt(uint64_t(i));
            buffer_.WriteString(store->GetLayerState(i));
        }
    // Must follow the comparisons, which need the old snapshot, and precede the early return. If a
    // value went from 1 to 2 and back between ticks, nothing is sent, yet the current version is
    // recorded.
    Remember(*store);
    if (changed.empty() && fired_.empty() && layers == 0) return;
    SendBehaviourState(buffer_.Data());
}

void NetworkAnimator::WriteSpawnState(Writer& w, ClientId) const {
    const AnimatorParameters* store = parameters();
    // Without a store, three zero counts still go out, so Apply on the other side reads three
    // empty lists.
    if (!store) {
        w.WriteVarUInt(0);
        w.WriteVarUInt(0);
        w.WriteVarUInt(0);
        return;
    }
    size_t values = 0;
    // Adds 1 per non-trigger, matching the filter of the loop below: two floats and a trigger give
    // 2.
    for (const Parameter& p : store->parameters()) values += p.kind != Kind::Trigger;
    w.WriteVarUInt(values);
    for (const Parameter& p : store->parameters())
        if (p.kind != Kind::Trigger) WriteParameter(w, p);
    w.WriteVarUInt(0);  // triggers are momentary: a late joiner does not replay them
    w.WriteVarUInt(uint64_t(store->layerCount()));
    for (int i = 0; i < store->layerCount(); ++i) {
        w.WriteVarUInt(uint64_t(i));
        w.WriteString(store->GetLayerState(i));
    }
}

// Sets values while decoding, so a false return leaves the entries before the bad one applied.
bool NetworkAnimator::Apply(Reader& r, AnimatorParameters& store) {
    uint64_t count = 0;
    // Each entry takes at least one byte, so a count of 50 with 10 bytes left fails before the
    // loop starts.
    if (!r.ReadVarUInt(count) || count > r.Remaining()) return false;
    for (uint64_t i = 0; i < count; ++i) {
        std::string name;
        uint8_t kind = 0;
        if (!r.ReadString(name, kMaxNameBytes) || !r.ReadByte(kind)) return false;
        switch (Kind(kind)) {
            case Kind::Float: {
                float v;
                if (!r.ReadFloat(v)) return false;
                store.SetFloat(name, v);
                break;
            }
            case Kind::Int: {
                int32_t v;
                if (!r.ReadVarInt(v)) return false;
                store.SetInteger(name, v);
                break;
            }
            case Kind::Bool: {
                bool v;
                if (!r.ReadBool(v)) return false;
                store.SetBool(name, v);
                break;
            }
            default:
                return false;
        }
    }
    if (!r.ReadVarUInt(count) || count > r.Remaining()) return false;
    for (uint64_t i = 0; i < count; ++i) {
        std::string name;
        if (!r.ReadString(name, kMaxNameBytes)) return false;
        store.SetTrigger(name);
    }
    if (!r.ReadVarUInt(count) || count > r.Remaining()) return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t layer = 0;
        std::string state;
        if (!r.ReadVarUInt(layer) || layer > 255 || !r.ReadString(state, kMaxNameBytes)) return false;
        store.SetLayerState(int(layer), state);
    }
    // What arrived is the owner's, not this peer's to send.
    store.TakeFiredTriggers(fired_);
    // Bytes left over after the three lists also make the state malformed.
    return r.AtEnd();
}

bool NetworkAnimator::ReadSpawnState(Reader& reader) {
    AnimatorParameters* store = parameters();
    if (!store) return true;
    return Apply(reader, *store);
}

bool NetworkAnimator::ReadBehaviourState(Reader& reader, ClientId) {
    AnimatorParameters* store = parameters();
    // The owner's store is the source, so state arriving there is ignored; returning true keeps
    // the message from being marked malformed.
    if (!store || IsOwner()) return true;
    return Apply(reader, *store);
}

}  // namespace net
