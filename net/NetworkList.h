#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Assert.h"
#include "engine/Event.h"
#include "net/Codec.h"
#include "net/NetworkVariable.h"

namespace net {

enum class NetworkListEventType : uint8_t { Add, Insert, Remove, RemoveAt, Value, Clear, Full };

// One change of a NetworkList: Index is the position concerned, Value the element added, inserted,
// removed or written, PreviousValue the element a Value change replaced.
template <class T>
struct NetworkListEvent {
    NetworkListEventType Type = NetworkListEventType::Add;
    int Index = -1;
    T Value{};
    T PreviousValue{};
};

// A networked ordered list of T (T needs a net::Codec and ==). Every write notifies and replicates,
// including a Set with an element equal to the one it replaces. Remove by value arrives on every peer
// as Remove with the value. The list is sent whole only with the spawn (no Full resends after it).
// OnListChanged runs synchronously inside the write on the writer and in arrival order elsewhere;
// handlers may write the list again (their changes follow the one being handled).
template <class T>
class NetworkList : public NetworkVariableBase {
public:
    using Event = NetworkListEvent<T>;

    NetworkList(NetworkBehaviour* owner, std::string_view name,
                ReadPermission read = ReadPermission::Everyone,
                WritePermission write = WritePermission::Server)
        : NetworkVariableBase(owner, name, read, write) {}
    NetworkList(NetworkBehaviour* owner, std::string_view name, std::initializer_list<T> initial,
                ReadPermission read = ReadPermission::Everyone,
                WritePermission write = WritePermission::Server)
        : NetworkVariableBase(owner, name, read, write), items_(initial) {}

    void Add(const T& value) {
        if (!CheckWrite("add")) return;
        items_.push_back(value);
        Changed({NetworkListEventType::Add, int(items_.size()) - 1, value, T{}});
    }
    void Insert(int index, const T& value) {
        ENGINE_ASSERT(index >= 0 && index <= Count(), "NetworkList::Insert: index out of range");
        if (!CheckWrite("insert")) return;
        items_.insert(items_.begin() + index, value);
        Changed({NetworkListEventType::Insert, index, value, T{}});
    }
    // Removes the first element equal to `value`; false when there is none.
    bool Remove(const T& value) {
        if (!CheckWrite("remove")) return false;
        int index = IndexOf(value);
        if (index < 0) return false;
        T removed = std::move(items_[size_t(index)]);
        items_.erase(items_.begin() + index);
        Changed({NetworkListEventType::Remove, index, std::move(removed), T{}});
        return true;
    }
    void RemoveAt(int index) {
        ENGINE_ASSERT(index >= 0 && index < Count(), "NetworkList::RemoveAt: index out of range");
        if (!CheckWrite("remove at")) return;
        T removed = std::move(items_[size_t(index)]);
        items_.erase(items_.begin() + index);
        Changed({NetworkListEventType::RemoveAt, index, std::move(removed), T{}});
    }
    void Clear() {
        if (!CheckWrite("clear")) return;
        items_.clear();
        Changed({NetworkListEventType::Clear, -1, T{}, T{}});
    }
    // Writes an element; always notifies and replicates, even when it equals the old one.
    void Set(int index, const T& value) {
        ENGINE_ASSERT(index >= 0 && index < Count(), "NetworkList::Set: index out of range");
        if (!CheckWrite("set")) return;
        T previous = std::exchange(items_[size_t(index)], value);
        Changed({NetworkListEventType::Value, index, value, std::move(previous)});
    }

    const T& operator[](int index) const { return items_.at(size_t(index)); }
    const T& Get(int index) const { return items_.at(size_t(index)); }
    int Count() const { return int(items_.size()); }
    bool Contains(const T& value) const { return IndexOf(value) >= 0; }
    int IndexOf(const T& value) const {
        auto it = std::find(items_.begin(), items_.end(), value);
        return it == items_.end() ? -1 : int(it - items_.begin());
    }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<T>& items() const { return items_; }

    engine::Event<const Event&> OnListChanged;

    void WriteFull(Writer& writer) const override {
        writer.WriteVarUInt(items_.size());
        for (const T& item : items_) Codec<T>::Write(writer, item);
    }
    bool ReadFull(Reader& reader) override {
        std::vector<T> items;
        if (!ReadItems(reader, items)) return false;
        items_ = std::move(items);
        return true;
    }
    void WriteFullChange(Writer& writer) const override {
        writer.WriteByte(uint8_t(NetworkListEventType::Full));
        WriteFull(writer);
    }
    bool ReadChange(Reader& reader) override {
        uint8_t type = 0;
        if (!reader.ReadByte(type)) return false;
        Event e;
        e.Type = NetworkListEventType(type);
        uint64_t index = 0;
        switch (e.Type) {
            case NetworkListEventType::Add:
                if (!Codec<T>::Read(reader, e.Value) || !reader.AtEnd()) return false;
                items_.push_back(e.Value);
                e.Index = Count() - 1;
                break;
            case NetworkListEventType::Insert:
                if (!reader.ReadVarUInt(index) || index > items_.size() || !Codec<T>::Read(reader, e.Value) ||
                    !reader.AtEnd())
                    return false;
                items_.insert(items_.begin() + ptrdiff_t(index), e.Value);
                e.Index = int(index);
                break;
            case NetworkListEventType::Remove:
            case NetworkListEventType::RemoveAt:
                if (!reader.ReadVarUInt(index) || index >= items_.size() || !reader.AtEnd()) return false;
                e.Value = std::move(items_[size_t(index)]);
                items_.erase(items_.begin() + ptrdiff_t(index));
                e.Index = int(index);
                break;
            case NetworkListEventType::Value:
                if (!reader.ReadVarUInt(index) || index >= items_.size() ||
                    !Codec<T>::Read(reader, e.Value) || !reader.AtEnd())
                    return false;
                e.PreviousValue = std::exchange(items_[size_t(index)], e.Value);
                e.Index = int(index);
                break;
            case NetworkListEventType::Clear:
                if (!reader.AtEnd()) return false;
                items_.clear();
                break;
            case NetworkListEventType::Full: {
                std::vector<T> items;
                if (!ReadItems(reader, items) || !reader.AtEnd()) return false;
                items_ = std::move(items);
                break;
            }
            default:
                return false;
        }
        OnListChanged.Raise(e);
        return true;
    }

private:
    static bool ReadItems(Reader& reader, std::vector<T>& items) {
        uint64_t count = 0;
        // Every element takes at least one byte, which bounds the count before anything is reserved.
        if (!reader.ReadVarUInt(count) || count > reader.Remaining()) return false;
        items.resize(size_t(count));
        for (T& item : items)
            if (!Codec<T>::Read(reader, item)) return false;
        return true;
    }

    // The change is sent before the local notice, so changes made by handlers follow it everywhere.
    void Changed(const Event& e) {
        if (!IsReplicating()) return;
        Writer& w = BeginChange();
        w.WriteByte(uint8_t(e.Type));
        switch (e.Type) {
            case NetworkListEventType::Add:
                Codec<T>::Write(w, e.Value);
                break;
            case NetworkListEventType::Insert:
            case NetworkListEventType::Value:
                w.WriteVarUInt(uint64_t(e.Index));
                Codec<T>::Write(w, e.Value);
                break;
            case NetworkListEventType::Remove:
            case NetworkListEventType::RemoveAt:
                w.WriteVarUInt(uint64_t(e.Index));
                break;
            default:
                break;
        }
        EndChange();
        OnListChanged.Raise(e);
    }

    std::vector<T> items_;
};

}  // namespace net
