/*
 * Packs framed messages into payloads of at most maxPayload_ bytes, one list per connection and
 * channel, until Flush hands them to the transport. Single messages find their connection's entry
 * through QueuesFor and the payload to extend through PayloadFor. Group messages gather in run_
 * first and CopyGroupRun spreads them later, so the other queuing calls, Flush and Discard settle
 * that run before they touch the queues. Payload vectors are cleared rather than freed, and `used`
 * tells how many of them hold data.
 */
#include "net/MessageBatcher.h"

#include <algorithm>
#include <cstring>

#include "engine/Assert.h"
#include "net/Wire.h"

namespace net {

namespace {
// Counts seven value bits per byte: 127 takes one byte, 128 takes two, 16384 takes three, and zero
// still takes one. The size limits are checked with this before a frame is written, so it must
// agree with WriteVarUInt.
size_t VarUIntSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Flush walks the two slots by number and turns 0 back into Channel::Reliable, so this mapping and
// that loop must change together.
size_t ChannelIndex(Channel channel) {
    return channel == Channel::Reliable ? 0 : 1;
}

// Appends one framed message: its length (kind and body), its kind, its body.
void WriteFrame(std::vector<uint8_t>& out, MessageKind kind, std::span<const uint8_t> body) {
    Writer writer(out);
    writer.WriteVarUInt(body.size() + 1);
    writer.WriteByte(static_cast<uint8_t>(kind));
    writer.WriteBytes(body);
}
}  // namespace

// The result refers into queues_, which moves its entries when it grows, so it must not be kept
// across a call for another connection. Connection 0 marks a free entry and cannot be used as a
// real id.
MessageBatcher::ConnectionQueues& MessageBatcher::QueuesFor(ConnectionId connection) {
    const uint32_t at = index_.Find(connection);
    if (at != ConnectionIndex::kNone) return queues_[at];
    // Reuse the entry of a discarded connection (with its spare buffers) before growing.
    auto free = std::find_if(queues_.begin(), queues_.end(),
                             [](const ConnectionQueues& q) { return q.connection == 0; });
    if (free == queues_.end()) free = queues_.emplace(queues_.end());
    free->connection = connection;
    index_.Set(connection, uint32_t(free - queues_.begin()));
    return *free;
}

// Only the last payload in use is considered, even if an earlier one has room, because filling a
// gap further back would reorder messages. Callers have checked that the message fits a payload
// alone.
std::vector<uint8_t>& MessageBatcher::PayloadFor(ChannelQueue& q, size_t framed) {
    if (q.used == 0 || q.payloads[q.used - 1].size() + framed > maxPayload_) {
        if (q.used == q.payloads.size()) q.payloads.emplace_back();
        q.payloads[q.used].clear();
        ++q.used;
    }
    return q.payloads[q.used - 1];
}

bool MessageBatcher::Append(ConnectionId connection, Channel channel, MessageKind kind,
                            std::span<const uint8_t> body) {
    const size_t length = body.size() + 1;
    // A body of 127 bytes gives length 128 with the kind byte, which needs a two-byte prefix, so
    // 130 bytes count against the limit.
    const size_t framed = VarUIntSize(length) + length;
    if (framed > maxPayload_) return false;
    SettleGroupRun();
    WriteFrame(PayloadFor(QueuesFor(connection).channels[ChannelIndex(channel)], framed), kind, body);
    return true;
}

// The bytes are copied as they are and the length prefix is not checked, so `framed` must be
// exactly one complete frame.
bool MessageBatcher::AppendFramed(ConnectionId connection, Channel channel, std::span<const uint8_t> framed) {
    if (framed.size() > maxPayload_) return false;
    SettleGroupRun();
    std::vector<uint8_t>& out =
        PayloadFor(QueuesFor(connection).channels[ChannelIndex(channel)], framed.size());
    out.insert(out.end(), framed.begin(), framed.end());
    return true;
}

bool MessageBatcher::AppendToGroup(std::span<const ConnectionId> group, ConnectionId except, Channel channel,
                                   MessageKind kind, std::span<const uint8_t> body) {
    const size_t length = body.size() + 1;
    if (VarUIntSize(length) + length > maxPayload_) return false;
    // A run has one group and one channel. The ids are compared in order, so the same connections
    // listed differently also end the run.
    if (!run_.messages.empty() &&
        (run_.channel != channel ||
         !std::equal(group.begin(), group.end(), run_.group.begin(), run_.group.end())))
        CopyGroupRun();
    if (run_.messages.empty()) {
        run_.group.assign(group.begin(), group.end());
        run_.channel = channel;
    }
    WriteFrame(run_.bytes, kind, body);
    // The end is stored as an offset because run_.bytes may reallocate as later messages are
    // added.
    run_.messages.push_back({run_.bytes.size(), except});
    return true;
}

// Splits payloads where appending the messages one by one would, but copies neighbouring messages
// together.
void MessageBatcher::CopyGroupRun() {
    const std::vector<GroupRun::Message>& messages = run_.messages;
    const uint8_t* bytes = run_.bytes.data();
    for (const ConnectionId connection : run_.group) {
        ChannelQueue& q = QueuesFor(connection).channels[ChannelIndex(run_.channel)];
        size_t next = 0, begin = 0;  // the next message and where its bytes start
        while (next < messages.size()) {
            // The excluded message ends the current stretch of bytes, so copying resumes behind
            // it.
            if (messages[next].except == connection) {
                begin = messages[next++].end;
                continue;
            }
            // This message and as many of the following ones as fit behind it go in one copy.
            std::vector<uint8_t>& out = PayloadFor(q, messages[next].end - begin);
            // With a limit of 100 and three 40-byte messages for an empty queue, the first two go
            // in one 80-byte copy. The third would make 120, so the next round starts a new
            // payload for it.
            size_t last = next;
            while (last + 1 < messages.size() && messages[last + 1].except != connection &&
                   out.size() + (messages[last + 1].end - begin) <= maxPayload_)
                ++last;
            out.insert(out.end(), bytes + begin, bytes + messages[last].end);
            begin = messages[last].end;
            next = last + 1;
        }
    }
    run_.messages.clear();
    run_.bytes.clear();
}

std::vector<uint8_t>& MessageBatcher::Open(ConnectionId connection, Channel channel, MessageKind kind) {
    ENGINE_ASSERT(!open_, "a batched message was opened while another one is open");
    SettleGroupRun();
    ChannelQueue& q = QueuesFor(connection).channels[ChannelIndex(channel)];
    // Opened in the last payload; Close moves it to a new one when it does not fit there.
    std::vector<uint8_t>& out = PayloadFor(q, 2);
    // Both pointers lead into vectors that other calls may grow, which is why nothing else may be
    // called before Close or Cancel.
    openQueue_ = &q;
    open_ = &out;
    openStart_ = out.size();
    out.push_back(0);  // the length, one byte for messages shorter than 128 bytes
    out.push_back(static_cast<uint8_t>(kind));
    return out;
}

bool MessageBatcher::Close() {
    ENGINE_ASSERT(open_, "no batched message is open");
    std::vector<uint8_t>& out = *std::exchange(open_, nullptr);
    ChannelQueue& q = *openQueue_;
    // The one reserved length byte is not part of the length; the kind byte is.
    const size_t length = out.size() - openStart_ - 1;
    const size_t prefix = VarUIntSize(length);
    if (prefix + length > maxPayload_) {
        out.resize(openStart_);
        // An empty payload was started by Open for this message alone, so it goes back to the
        // spares and Flush does not send it.
        if (out.empty()) --q.used;
        return false;
    }
    // Longer lengths shift the kind and body to make room. A 200-byte body has length 201, so one
    // byte is inserted and the prefix becomes 0xC9 0x01.
    if (prefix > 1) {
        out.insert(out.begin() + ptrdiff_t(openStart_), prefix - 1, 0);
    }
    uint64_t v = length;
    for (size_t k = 0; k < prefix; ++k, v >>= 7)
        out[openStart_ + k] = static_cast<uint8_t>((v & 0x7F) | (k + 1 < prefix ? 0x80 : 0));
    const size_t framed = prefix + length;
    if (out.size() > maxPayload_) {
        // It does not fit behind the messages already in this payload: it starts the next one.
        std::vector<uint8_t>* next;
        // Growing the list can move the payload vectors and leave `out` dangling, so the current
        // one is found again by its index.
        if (q.used == q.payloads.size()) {
            const size_t at = size_t(&out - q.payloads.data());
            q.payloads.emplace_back();
            next = &q.payloads.back();
            std::vector<uint8_t>& moved = q.payloads[at];
            next->assign(moved.begin() + ptrdiff_t(openStart_), moved.end());
            moved.resize(openStart_);
        } else {
            next = &q.payloads[q.used];
            next->assign(out.begin() + ptrdiff_t(openStart_), out.end());
            out.resize(openStart_);
        }
        ++q.used;
        lastStart_ = 0;
        lastSize_ = framed;
        open_ = nullptr;
        openQueue_ = &q;
        return true;
    }
    lastStart_ = openStart_;
    lastSize_ = framed;
    return true;
}

void MessageBatcher::Cancel() {
    if (!open_) return;
    open_->resize(openStart_);
    if (open_->empty()) --openQueue_->used;
    open_ = nullptr;
}

// openQueue_ outlives Close for this purpose, and the message is at the end of the last payload in
// use, even when Close moved it to a new one.
std::span<const uint8_t> MessageBatcher::LastFramed() const {
    const std::vector<uint8_t>& last = openQueue_->payloads[openQueue_->used - 1];
    return std::span<const uint8_t>(last).subspan(lastStart_, lastSize_);
}

void MessageBatcher::Flush(Transport& transport) {
    SettleGroupRun();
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

// The run is settled first because its group may name this connection: copied later, it would give
// the connection a queue again. The group's other members still get their messages.
void MessageBatcher::Discard(ConnectionId connection) {
    SettleGroupRun();
    const uint32_t at = index_.Find(connection);
    if (at == ConnectionIndex::kNone) return;
    index_.Erase(connection);
    ConnectionQueues& q = queues_[at];
    q.connection = 0;
    for (auto& channel : q.channels) {
        for (size_t i = 0; i < channel.used; ++i) channel.payloads[i].clear();
        channel.used = 0;
    }
}

// Connections keep their entries and index; only the queued bytes go, so the run can be dropped
// without being copied.
void MessageBatcher::DiscardAll() {
    run_.messages.clear();
    run_.bytes.clear();
    for (auto& conn : queues_)
        for (auto& q : conn.channels) {
            for (size_t i = 0; i < q.used; ++i) q.payloads[i].clear();
            q.used = 0;
        }
}

// Being const, this cannot settle the run, so it looks there too. A run whose messages all exclude
// this connection does not count.
bool MessageBatcher::HasPending(ConnectionId connection) const {
    if (std::find(run_.group.begin(), run_.group.end(), connection) != run_.group.end() &&
        std::any_of(run_.messages.begin(), run_.messages.end(),
                    [&](const GroupRun::Message& m) { return m.except != connection; }))
        return true;
    const uint32_t at = index_.Find(connection);
    if (at == ConnectionIndex::kNone) return false;
    return queues_[at].channels[0].used + queues_[at].channels[1].used > 0;
}

}  // namespace net
