#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/MessageKind.h"
#include "net/Transport.h"

namespace net {

// Collects the messages of one frame per connection and channel, framed as MessageKind describes, and
// hands them to the transport at Flush in the order they were appended. A batch grows up to the
// maximum payload size; a longer frame's messages go out in several payloads, still in order. Buffers
// are kept between frames, so steady traffic allocates nothing.
class MessageBatcher {
public:
    // Largest payload handed to the transport (its maxPayloadSize).
    void SetMaxPayload(size_t bytes) { maxPayload_ = bytes; }
    size_t maxPayload() const { return maxPayload_; }

    // Appends one message. False (nothing queued) when the framed message alone exceeds the maximum
    // payload: the caller logs what it dropped.
    bool Append(ConnectionId connection, Channel channel, MessageKind kind, std::span<const uint8_t> body);

    // Sends every queued payload (reliable before unreliable for each connection) and empties the
    // queues.
    void Flush(Transport& transport);
    // Forgets what is queued for one connection / for all.
    void Discard(ConnectionId connection);
    void DiscardAll();
    bool HasPending(ConnectionId connection) const;

    // Totals since creation, for diagnostics and benchmarks.
    uint64_t bytesFlushed() const { return bytesFlushed_; }
    uint64_t payloadsFlushed() const { return payloadsFlushed_; }

private:
    struct ChannelQueue {
        std::vector<std::vector<uint8_t>> payloads;  // [0, used) hold data; later ones are spare
        size_t used = 0;
    };
    struct ConnectionQueues {
        ConnectionId connection = 0;
        ChannelQueue channels[2];
    };

    ConnectionQueues& QueuesFor(ConnectionId connection);

    std::vector<ConnectionQueues> queues_;
    size_t maxPayload_ = 64 * 1024;
    uint64_t bytesFlushed_ = 0;
    uint64_t payloadsFlushed_ = 0;
};

}  // namespace net
