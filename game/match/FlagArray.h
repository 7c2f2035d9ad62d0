#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "net/Wire.h"

// A flag array as it travels: a presence byte, then (when present) the element count and one byte
// per flag. A count larger than the bytes that follow is refused, so a peer cannot make the
// receiver allocate more than it was sent.
struct FlagArray {
    std::optional<std::vector<bool>> values;

    // The flags resized to `size` entries: missing entries are false, extra ones dropped.
    std::vector<bool> Fitted(size_t size) const {
        std::vector<bool> out(size, false);
        if (values)
            for (size_t i = 0; i < size && i < values->size(); ++i) out[i] = (*values)[i];
        return out;
    }

    void NetSerialize(net::Writer& w) const {
        w.WriteBool(values.has_value());
        if (!values) return;
        w.WriteVarUInt(values->size());
        for (bool v : *values) w.WriteBool(v);
    }
    bool NetDeserialize(net::Reader& r) {
        bool present = false;
        if (!r.ReadBool(present)) return false;
        if (!present) {
            values.reset();
            return true;
        }
        uint64_t count = 0;
        if (!r.ReadVarUInt(count) || count > r.Remaining()) return false;
        std::vector<bool> read(static_cast<size_t>(count));
        for (size_t i = 0; i < read.size(); ++i) {
            bool v = false;
            if (!r.ReadBool(v)) return false;
            read[i] = v;
        }
        values = std::move(read);
        return true;
    }
};
