#pragma once

#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "net/Wire.h"

namespace net {

// Compact wire forms of owner transform state, so a moving object's tick costs a few bytes.
//
// Position: each axis as a 16-bit count of steps of extent / 65536 from the range's minimum (six
// bytes). The error per axis is at most half a step, extent / 131072: 3.9 mm over the default
// 512 m, where whole and half metres (multiples of the step) arrive exactly. A position outside the
// range (its last step is max - extent / 65536) cannot be quantised and goes as full floats.
//
// Rotation: "smallest three" in 32 bits: the index of the largest component (2 bits, the sign made
// positive) and the other three, which lie in [-1/sqrt(2), 1/sqrt(2)], in 10 bits each. The received
// rotation is within 0.25 degrees of the sent one (0.23 at worst).
struct PositionRange {
    engine::Vector3 min{-256, -256, -256};  // metres
    engine::Vector3 max{256, 256, 256};

    // Whether `position` lies in the range (so it can be quantised); false for NaN.
    bool Contains(const engine::Vector3& position) const;
    // Largest error of a quantised position on any axis, metres.
    float MaxError() const;
    // Whether the range is usable: every axis of positive, finite extent.
    bool Valid() const;
};

// Six bytes; `position` must lie in the range.
void WriteQuantizedPosition(Writer& writer, const engine::Vector3& position, const PositionRange& range);
[[nodiscard]] bool ReadQuantizedPosition(Reader& reader, engine::Vector3& out, const PositionRange& range);

// Four bytes; any rotation (normalised first). A read always yields a unit rotation.
uint32_t PackRotation(const engine::Quaternion& rotation);
engine::Quaternion UnpackRotation(uint32_t packed);

// Largest angle, in degrees, between a rotation and its packed form.
inline constexpr float kPackedRotationMaxErrorDegrees = 0.25f;

}  // namespace net
