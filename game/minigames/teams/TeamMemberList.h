#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "net/Wire.h"

// A team's member ids as they travel: a presence byte, then (when present) a 4-byte count and an
// 8-byte id per member. A negative count, or one larger than the bytes that follow, is refused, so a
// peer cannot make the receiver read or allocate past what it was sent.
struct TeamMemberList {
    std::optional<std::vector<uint64_t>> ids;

    void NetSerialize(net::Writer& w) const {
        w.WriteBool(ids.has_value());
        if (!ids) return;
        w.WriteInt32LE(static_cast<int32_t>(ids->size()));
        for (uint64_t id : *ids) w.WriteUInt64LE(id);
    }
    bool NetDeserialize(net::Reader& r) {
        bool present = false;
        if (!r.ReadBool(present)) return false;
        if (!present) {
            ids.reset();
            return true;
        }
        int32_t count = 0;
        if (!r.ReadInt32LE(count) || count < 0 || static_cast<size_t>(count) > r.Remaining() / 8)
            return false;
        std::vector<uint64_t> read(static_cast<size_t>(count));
        for (uint64_t& id : read)
            if (!r.ReadUInt64LE(id)) return false;
        ids = std::move(read);
        return true;
    }
};
