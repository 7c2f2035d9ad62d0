#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "net/Wire.h"

namespace net {

// Clock samples travel as raw little-endian 64-bit doubles; a received one must be finite.
inline void WriteClock(Writer& w, double seconds) {
    w.WriteUInt64LE(std::bit_cast<uint64_t>(seconds));
}
inline bool ReadClock(Reader& r, double& seconds) {
    uint64_t bits;
    if (!r.ReadUInt64LE(bits)) return false;
    seconds = std::bit_cast<double>(bits);
    return std::isfinite(seconds);
}

}  // namespace net
