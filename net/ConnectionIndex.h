#pragma once

#include <cstdint>
#include <vector>

#include "net/Transport.h"

namespace net {

// Maps a transport connection to a position in a caller's dense table in constant time: the hot
// paths (each received message finding its peer, each queued message finding its outgoing queue)
// look a connection up without scanning. Transports hand out connection ids counting up from 1, so
// the map is a vector indexed by id; it costs four bytes per connection id seen in a session.
class ConnectionIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    uint32_t Find(ConnectionId connection) const {
        return connection < slots_.size() ? slots_[connection] : kNone;
    }
    void Set(ConnectionId connection, uint32_t position) {
        if (connection >= slots_.size()) slots_.resize(size_t(connection) + 1, kNone);
        slots_[connection] = position;
    }
    void Erase(ConnectionId connection) {
        if (connection < slots_.size()) slots_[connection] = kNone;
    }
    void Clear() { slots_.clear(); }

private:
    std::vector<uint32_t> slots_;
};

}  // namespace net
