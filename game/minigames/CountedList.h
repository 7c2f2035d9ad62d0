#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "net/Wire.h"

// A list as the mini-games' layout and team calls carry it: a presence byte, then (when present) a
// 4-byte count and the entries at a fixed width each (4-byte ints, 8-byte ids, one byte per flag with
// 1 for true). A negative count, or one larger than the bytes that follow, is refused, so a peer
// cannot make the receiver read or allocate past what it was sent.
template <class T>
struct CountedList {
    std::optional<std::vector<T>> values;

    void NetSerialize(net::Writer& w) const {
        w.WriteBool(values.has_value());
        if (!values) return;
        w.WriteInt32LE(static_cast<int32_t>(values->size()));
        for (const T& value : *values) Write(w, value);
    }
    bool NetDeserialize(net::Reader& r) {
        bool present = false;
        if (!r.ReadBool(present)) return false;
        if (!present) {
            values.reset();
            return true;
        }
        int32_t count = 0;
        if (!r.ReadInt32LE(count) || count < 0 || static_cast<size_t>(count) > r.Remaining() / kWidth)
            return false;
        std::vector<T> read(static_cast<size_t>(count));
        for (size_t i = 0; i < read.size(); ++i) {
            T value{};
            if (!Read(r, value)) return false;
            read[i] = value;
        }
        values = std::move(read);
        return true;
    }

private:
    static constexpr size_t kWidth = std::is_same_v<T, bool> ? 1 : sizeof(T);
    static void Write(net::Writer& w, T value) {
        if constexpr (std::is_same_v<T, bool>)
            w.WriteByte(value ? 1 : 0);
        else if constexpr (std::is_same_v<T, int32_t>)
            w.WriteInt32LE(value);
        else
            w.WriteUInt64LE(value);
    }
    static bool Read(net::Reader& r, T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            uint8_t byte = 0;
            if (!r.ReadByte(byte)) return false;
            value = byte == 1;
            return true;
        } else if constexpr (std::is_same_v<T, int32_t>) {
            return r.ReadInt32LE(value);
        } else {
            return r.ReadUInt64LE(value);
        }
    }
};

using RiggedIndexList = CountedList<int32_t>;  // the rigged stone of each pair
using TileFlagList = CountedList<bool>;        // the safe trap tiles
using TeamMemberList = CountedList<uint64_t>;  // one team's client ids
