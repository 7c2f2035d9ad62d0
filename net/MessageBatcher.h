#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/ConnectionIndex.h"
#include "net/MessageKind.h"
#include "net/Transport.h"

namespace net {

// Collects the messages of one frame per connection and channel, framed as MessageKind describes, and
// hands them to the transport at Flush in the order they were appended. A batch grows up to the
// maximum payload size; a longer frame's messages go out in several payloads, still in order. Buffers
// are kept between frames, so steady traffic allocates nothing, and a connection finds its queues
// without a search.
class MessageBatcher {
public:
    // Largest payload handed to the transport (its maxPayloadSize).
    void SetMaxPayload(size_t bytes) { maxPayload_ = bytes; }
    size_t maxPayload() const { return maxPayload_; }

    // Appends one message. False (nothing queued) when the framed message alone exceeds the maximum
    // payload: the caller logs what it dropped.
    bool Append(ConnectionId connection, Channel channel, MessageKind kind, std::span<const uint8_t> body);
    // Appends one message framed already (length, kind, body), such as one framed once for many
    // connections; the same limit applies.
    bool AppendFramed(ConnectionId connection, Channel channel, std::span<const uint8_t> framed);
    // Appends one message for every connection of `group` but `except` (0: none): each gets the
    // bytes AppendFramed would queue for it in turn, but the message is framed and copied once. A run
    // of such messages for the same group reaches each connection's batch in one copy, before
    // anything else is queued and at Flush, so the order of every connection's messages is kept.
    // False (nothing queued) when the message alone exceeds the maximum payload.
    bool AppendToGroup(std::span<const ConnectionId> group, ConnectionId except, Channel channel,
                       MessageKind kind, std::span<const uint8_t> body);

    // Writes a message in place: Open returns the batch buffer to append the body to, and Close
    // frames it (false, nothing queued, when it exceeds the maximum payload alone). No other call of
    // the batcher may come between the two; Cancel forgets the open message.
    std::vector<uint8_t>& Open(ConnectionId connection, Channel channel, MessageKind kind);
    bool Close();
    void Cancel();
    // The framed bytes of the message Close queued last (valid until the next call of the batcher).
    std::span<const uint8_t> LastFramed() const;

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
        ConnectionId connection = 0;  // 0: a free entry
        ChannelQueue channels[2];
    };

    // Messages for one group that are not yet in its connections' batches.
    struct GroupRun {
        struct Message {
            size_t end;           // where its framed bytes end in `bytes`
            ConnectionId except;  // the connection it is not for (0: none)
        };
        std::vector<ConnectionId> group;
        Channel channel = Channel::Reliable;
        std::vector<uint8_t> bytes;  // the framed messages, one after another
        std::vector<Message> messages;
    };

    ConnectionQueues& QueuesFor(ConnectionId connection);
    // Copies the group run into the batches of its connections and empties it.
    void SettleGroupRun() {
        if (!run_.messages.empty()) CopyGroupRun();
    }
    void CopyGroupRun();
    // The payload a message of `framed` bytes goes to (a new one when the last is full).
    std::vector<uint8_t>& PayloadFor(ChannelQueue& queue, size_t framed);

    std::vector<ConnectionQueues> queues_;
    GroupRun run_;
    ConnectionIndex index_;
    std::vector<uint8_t>* open_ = nullptr;  // the payload holding the open message
    ChannelQueue* openQueue_ = nullptr;
    size_t openStart_ = 0;  // where its framing starts in *open_
    size_t lastStart_ = 0, lastSize_ = 0;
    size_t maxPayload_ = 64 * 1024;
    uint64_t bytesFlushed_ = 0;
    uint64_t payloadsFlushed_ = 0;
};

}  // namespace net
