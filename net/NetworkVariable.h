#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/Event.h"
#include "net/Codec.h"
#include "net/NetTypes.h"
#include "net/Wire.h"

namespace net {

class NetworkBehaviour;

// Common part of networked values: registration with the owning component (under a name that
// identifies the value on every peer), permissions, and replication of changes.
//
// Rules: the value's state travels with the spawn and is valid in OnNetworkSpawn, with no change
// notice. Afterwards every change is applied synchronously on the writer (its change event runs
// inside the write) and then in arrival order on the other peers, in order with every other reliable
// message of the writer. Before the object is spawned a write only sets the local value, silently.
// A write without permission changes nothing and logs the permission diagnostic.
class NetworkVariableBase {
public:
    NetworkVariableBase(NetworkBehaviour* owner, std::string_view name, ReadPermission read,
                        WritePermission write);
    virtual ~NetworkVariableBase();
    NetworkVariableBase(const NetworkVariableBase&) = delete;
    NetworkVariableBase& operator=(const NetworkVariableBase&) = delete;

    const std::string& name() const { return name_; }
    uint32_t nameHash() const { return nameHash_; }
    ReadPermission readPermission() const { return read_; }
    WritePermission writePermission() const { return write_; }
    NetworkBehaviour* behaviour() const { return behaviour_; }

    // Whether a client may see the value (the server filters what it sends by this).
    bool CanClientRead(ClientId clientId) const;
    // Whether this peer may write the value now.
    bool CanWrite() const;

    // The whole state, as sent with a spawn, and its reading (no change notice).
    virtual void WriteFull(Writer& writer) const = 0;
    virtual bool ReadFull(Reader& reader) = 0;
    // The whole state in the form of a change (sent to a new owner of an owner-read value).
    virtual void WriteFullChange(Writer& writer) const = 0;
    // Applies a received change and raises its notice; false for a malformed change.
    virtual bool ReadChange(Reader& reader) = 0;

protected:
    // Checks the write permission; logs the diagnostic and returns false without it.
    bool CheckWrite(std::string_view operation) const;
    // Whether changes are replicated now (the component's object is spawned).
    bool IsReplicating() const;
    // Compose a change message: BeginChange gives the writer for its body, EndChange sends it to
    // the peers that should get it.
    Writer& BeginChange();
    void EndChange();

private:
    friend class NetworkBehaviour;
    NetworkBehaviour* behaviour_;
    std::string name_;
    uint32_t nameHash_;
    ReadPermission read_;
    WritePermission write_;
};

// A networked value of type T (any type with a net::Codec). OnValueChanged(previous, current) runs on
// every peer that can read it. Writing a value equal to the current one changes nothing.
template <class T>
class NetworkVariable : public NetworkVariableBase {
public:
    NetworkVariable(NetworkBehaviour* owner, std::string_view name, T initial = T{},
                    ReadPermission read = ReadPermission::Everyone,
                    WritePermission write = WritePermission::Server)
        : NetworkVariableBase(owner, name, read, write), value_(std::move(initial)) {}

    const T& Value() const { return value_; }
    void SetValue(const T& value) {
        if (!CheckWrite("write")) return;
        if constexpr (std::equality_comparable<T>)
            if (value_ == value) return;
        T previous = std::move(value_);
        value_ = value;
        if (!IsReplicating()) return;
        Codec<T>::Write(BeginChange(), value_);
        EndChange();
        RaiseChanged(previous);
    }
    NetworkVariable& operator=(const T& value) {
        SetValue(value);
        return *this;
    }

    engine::Event<const T&, const T&> OnValueChanged;

    void WriteFull(Writer& writer) const override { Codec<T>::Write(writer, value_); }
    bool ReadFull(Reader& reader) override {
        T value{};
        if (!Codec<T>::Read(reader, value)) return false;
        value_ = std::move(value);
        return true;
    }
    void WriteFullChange(Writer& writer) const override { Codec<T>::Write(writer, value_); }
    bool ReadChange(Reader& reader) override {
        T value{};
        if (!Codec<T>::Read(reader, value) || !reader.AtEnd()) return false;
        T previous = std::move(value_);
        value_ = std::move(value);
        RaiseChanged(previous);
        return true;
    }

private:
    void RaiseChanged(const T& previous) {
        // A copy: handlers may write the value again while later handlers still run.
        T current = value_;
        OnValueChanged.Raise(previous, current);
    }

    T value_;
};

}  // namespace net
