#include "net/MessageBatcher.h"

#include <algorithm>

#include "net/Wire.h"

namespace net {

namespace {
size_t VarUIntSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}
}  // namespace

MessageBatcher::ConnectionQueues& MessageBatcher::QueuesFor(ConnectionId connection) {
    for (auto& q : queues_)
        if (q.connection == connection) return q;
    queues_.push_back(ConnectionQueues{});
    queues_.back().connection = connection;
    return queues_.back();
}

bool MessageBatcher::Append(ConnectionId connection, Channel channel, MessageKind kind,
                            std::span<const uint8_t> body) {
    const size_t length = body.size() + 1;
    const size_t framed = VarUIntSize(length) + length;
    if (framed > maxPayload_) return false;
    ChannelQueue& q = QueuesFor(connection).channels[channel == Channel::Reliable ? 0 : 1];
    if (q.used == 0 || q.payloads[q.used - 1].size() + framed > maxPayload_) {
        if (q.used == q.payloads.size()) q.payloads.emplace_back();
        q.payloads[q.used].clear();
        ++q.used;
    }
    std::vector<uint8_t>& out = q.payloads[q.used - 1];
    Writer writer(out);
    writer.WriteVarUInt(length);
    writer.WriteByte(static_cast<uint8_t>(kind));
    writer.WriteBytes(body);
    return true;
}

void MessageBatcher::Flush(Transport& transport) {
    for (auto& conn : queues_) {
        for (int c = 0; c < 2; ++c) {
            ChannelQueue& q = conn.channels[c];
            for (size_t i = 0; i < q.used; ++i) {
                transport.Send(conn.connection, c == 0 ? Channel::Reliable : Channel::Unreliable,
                               q.payloads[i]);
                bytesFlushed_ += q.payloads[i].size();
                ++payloadsFlushed_;
                q.payloads[i].clear();
            }
            q.used = 0;
        }
    }
}

void MessageBatcher::Discard(ConnectionId connection) {
    std::erase_if(queues_, [&](const ConnectionQueues& q) { return q.connection == connection; });
}

void MessageBatcher::DiscardAll() {
    for (auto& conn : queues_)
        for (auto& q : conn.channels) {
            for (size_t i = 0; i < q.used; ++i) q.payloads[i].clear();
            q.used = 0;
        }
}

bool MessageBatcher::HasPending(ConnectionId connection) const {
    for (auto& q : queues_)
        if (q.connection == connection) return q.channels[0].used + q.channels[1].used > 0;
    return false;
}

}  // namespace net
