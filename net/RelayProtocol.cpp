/*
 * Builds and checks the fixed-size datagrams of the relay handshake. The encoders share one header
 * writer and the decoders one header check, so magic, version, type and allocation id sit at the
 * same offsets in both directions. Decoding copies nothing: the results are views into the
 * caller's datagram and are valid only as long as its bytes are.
 */
#include "net/RelayProtocol.h"

#include <algorithm>

namespace net::relayprotocol {

namespace {

// Accepts bytes 0x21 to 0x7e, so a space, a control character or a byte above ASCII fails the
// whole id.
bool ValidAllocationId(std::span<const uint8_t> id) {
    return id.size() == kAllocationIdSize &&
           std::all_of(id.begin(), id.end(), [](uint8_t c) { return c > 0x20 && c < 0x7f; });
}

// Whether `datagram` has the header of `type` and exactly `size` bytes.
bool HasHeader(std::span<const uint8_t> datagram, Type type, size_t size) {
    // The size test must come first: the indexing and the subspan after it rely on
    // short-circuiting to stay inside a short datagram.
    return datagram.size() == size && StartsWithMagic(datagram) && datagram[kMagic.size()] == kVersion &&
           datagram[kMagic.size() + 1] == static_cast<uint8_t>(type) &&
           ValidAllocationId(datagram.subspan(kHeaderSize, kAllocationIdSize));
}

// Does no bounds check and returns the position after the id, offset 6 + 36 = 42, where a bind's
// key begins.
uint8_t* WriteHeader(uint8_t* out, Type type, std::span<const uint8_t> allocationId) {
    out = std::copy(kMagic.begin(), kMagic.end(), out);
    *out++ = kVersion;
    *out++ = static_cast<uint8_t>(type);
    return std::copy(allocationId.begin(), allocationId.end(), out);
}

}  // namespace

bool StartsWithMagic(std::span<const uint8_t> datagram) {
    return datagram.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), datagram.begin());
}

bool EncodeBind(std::span<const uint8_t> allocationId, std::span<const uint8_t> key, BindDatagram& out) {
    // Both lengths are checked before anything is written, because the copies below trust them to
    // fill exactly 42 + 64 = 106 bytes.
    if (!ValidAllocationId(allocationId) || key.size() != kKeySize) return false;
    uint8_t* end = WriteHeader(out.data(), Type::Bind, allocationId);
    std::copy(key.begin(), key.end(), end);
    return true;
}

// The span type fixes the id's length but not its characters; an id containing a space would
// encode here and then be turned down by DecodeAck.
void EncodeAck(std::span<const uint8_t, kAllocationIdSize> allocationId, AckDatagram& out) {
    WriteHeader(out.data(), Type::Ack, allocationId);
}

std::optional<Bind> DecodeBind(std::span<const uint8_t> datagram) {
    // Passing the exact size also guarantees that the fixed-extent subspans below are in range.
    if (!HasHeader(datagram, Type::Bind, kBindSize)) return std::nullopt;
    return Bind{datagram.subspan<kHeaderSize, kAllocationIdSize>(),
                datagram.subspan<kHeaderSize + kAllocationIdSize, kKeySize>()};
}

std::optional<std::span<const uint8_t, kAllocationIdSize>> DecodeAck(std::span<const uint8_t> datagram) {
    if (!HasHeader(datagram, Type::Ack, kAckSize)) return std::nullopt;
    return datagram.subspan<kHeaderSize, kAllocationIdSize>();
}

}  // namespace net::relayprotocol
