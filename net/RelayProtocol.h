#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace net {

// The datagrams a UDP relay and its users exchange before any session traffic. Each side sends a
// bind from the socket its session traffic uses, so the relay learns that address; the relay acks a
// bind it accepted. Every datagram of this protocol starts with the magic. Layouts (fixed sizes):
//   bind: magic "PGRL", version, type Bind, allocation id (36 ASCII characters), key (64 bytes)
//   ack:  magic "PGRL", version, type Ack, allocation id (36 ASCII characters)
// A datagram that starts with the magic but is not exactly one of these is ignored. ENet's own
// datagrams never start with the magic: its first byte would carry the compression flag, which
// our transports never set.
namespace relayprotocol {

inline constexpr std::array<uint8_t, 4> kMagic = {'P', 'G', 'R', 'L'};
inline constexpr uint8_t kVersion = 1;
enum class Type : uint8_t { Bind = 1, Ack = 2 };

inline constexpr size_t kAllocationIdSize = 36;
inline constexpr size_t kKeySize = 64;
inline constexpr size_t kHeaderSize = kMagic.size() + 2;
inline constexpr size_t kBindSize = kHeaderSize + kAllocationIdSize + kKeySize;
inline constexpr size_t kAckSize = kHeaderSize + kAllocationIdSize;

using BindDatagram = std::array<uint8_t, kBindSize>;
using AckDatagram = std::array<uint8_t, kAckSize>;

// A decoded bind: views into the datagram it came from.
struct Bind {
    std::span<const uint8_t, kAllocationIdSize> allocationId;
    std::span<const uint8_t, kKeySize> key;
};

// Whether a datagram belongs to this protocol (starts with the magic), well-formed or not.
bool StartsWithMagic(std::span<const uint8_t> datagram);

// The bind of an allocation; false (and `out` untouched) when the id is not 36 printable ASCII
// characters or the key is not 64 bytes.
[[nodiscard]] bool EncodeBind(std::span<const uint8_t> allocationId, std::span<const uint8_t> key,
                              BindDatagram& out);
void EncodeAck(std::span<const uint8_t, kAllocationIdSize> allocationId, AckDatagram& out);

// A well-formed bind, or nothing.
std::optional<Bind> DecodeBind(std::span<const uint8_t> datagram);
// The allocation id of a well-formed ack, or nothing.
std::optional<std::span<const uint8_t, kAllocationIdSize>> DecodeAck(std::span<const uint8_t> datagram);

}  // namespace relayprotocol

}  // namespace net
