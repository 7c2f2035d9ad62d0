#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "net/Wire.h"

// The rigged-stone indexes as they travel: a presence byte, then (when present) a 4-byte count and a
// 4-byte entry each. A negative count, or one larger than the bytes that follow, is refused.
struct RiggedIndexList {
    std::optional<std::vector<int32_t>> indexes;

    void NetSerialize(net::Writer& w) const {
        w.WriteBool(indexes.has_value());
        if (!indexes) return;
        w.WriteInt32LE(static_cast<int32_t>(indexes->size()));
        for (int32_t index : *indexes) w.WriteInt32LE(index);
    }
    bool NetDeserialize(net::Reader& r) {
        bool present = false;
        if (!r.ReadBool(present)) return false;
        if (!present) {
            indexes.reset();
            return true;
        }
        int32_t count = 0;
        if (!r.ReadInt32LE(count) || count < 0 || static_cast<size_t>(count) > r.Remaining() / 4)
            return false;
        std::vector<int32_t> read(static_cast<size_t>(count));
        for (int32_t& index : read)
            if (!r.ReadInt32LE(index)) return false;
        indexes = std::move(read);
        return true;
    }
};

// The tile flags as they travel: a presence byte, then (when present) a 4-byte count and one byte
// per tile (1: safe). A negative count, or one larger than the bytes that follow, is refused.
struct TileFlagList {
    std::optional<std::vector<bool>> flags;

    void NetSerialize(net::Writer& w) const {
        w.WriteBool(flags.has_value());
        if (!flags) return;
        w.WriteInt32LE(static_cast<int32_t>(flags->size()));
        for (bool safe : *flags) w.WriteByte(safe ? 1 : 0);
    }
    bool NetDeserialize(net::Reader& r) {
        bool present = false;
        if (!r.ReadBool(present)) return false;
        if (!present) {
            flags.reset();
            return true;
        }
        int32_t count = 0;
        if (!r.ReadInt32LE(count) || count < 0 || static_cast<size_t>(count) > r.Remaining()) return false;
        std::vector<bool> read(static_cast<size_t>(count));
        for (size_t i = 0; i < read.size(); ++i) {
            uint8_t byte = 0;
            if (!r.ReadByte(byte)) return false;
            read[i] = byte == 1;
        }
        flags = std::move(read);
        return true;
    }
};
