/*
 * Maps positions and rotations onto small integers for the wire and back. Positions are scaled
 * linearly per axis; the range is not sent, so writer and reader must use the same one, and a
 * caller has to check Valid and Contains before writing. Rotations need no range: packing drops
 * the largest component and unpacking recomputes it from unit length.
 */
#include "net/TransformQuantization.h"

#include <algorithm>
#include <cmath>

namespace net {

namespace {

// Steps of extent / 65536, so a range of a power-of-two extent places whole and half metres exactly.
constexpr float kStepsPerExtent = 65536.0f;
constexpr float kLastStep = 65535.0f;
constexpr float kSmallLimit = 0.70710678f;  // 1 / sqrt(2): no smaller component exceeds it
constexpr float kSmallSteps = 1023.0f;

float Axis(const engine::Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

float& Axis(engine::Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

}  // namespace

bool PositionRange::Contains(const engine::Vector3& p) const {
    for (int a = 0; a < 3; ++a) {
        const float lo = Axis(min, a);
        // The last step lies one short of max: in the default range it is -256 + 512 / 65536 *
        // 65535 = 255.9921875, so 256 itself is outside.
        const float last = lo + (Axis(max, a) - lo) / kStepsPerExtent * kLastStep;
        if (!(Axis(p, a) >= lo && Axis(p, a) <= last)) return false;
    }
    return true;
}

float PositionRange::MaxError() const {
    float extent = 0;
    for (int a = 0; a < 3; ++a) extent = std::max(extent, Axis(max, a) - Axis(min, a));
    return extent / (2 * kStepsPerExtent);
}

bool PositionRange::Valid() const {
    for (int a = 0; a < 3; ++a) {
        const float extent = Axis(max, a) - Axis(min, a);
        // The negated test also catches NaN, and isfinite catches bounds so far apart that their
        // difference overflows.
        if (!(extent > 0) || !std::isfinite(extent)) return false;
    }
    return true;
}

void WriteQuantizedPosition(Writer& writer, const engine::Vector3& position, const PositionRange& range) {
    uint8_t bytes[6];
    for (int a = 0; a < 3; ++a) {
        const float lo = Axis(range.min, a), hi = Axis(range.max, a);
        const float steps = (Axis(position, a) - lo) / (hi - lo) * kStepsPerExtent;
        // In the default range 10.5 becomes 266.5 / 512 * 65536 = 34112. The clamp keeps rounding
        // from reaching 65536, which would wrap to 0, the opposite end of the range.
        const auto step = static_cast<uint16_t>(std::lround(std::clamp(steps, 0.0f, kLastStep)));
        bytes[2 * a] = static_cast<uint8_t>(step);
        bytes[2 * a + 1] = static_cast<uint8_t>(step >> 8);
    }
    writer.WriteBytes(bytes);
}

bool ReadQuantizedPosition(Reader& reader, engine::Vector3& out, const PositionRange& range) {
    std::span<const uint8_t> bytes;
    if (!reader.ReadBytes(6, bytes)) return false;
    engine::Vector3 p;
    for (int a = 0; a < 3; ++a) {
        const float step = float(bytes[2 * a] | (bytes[2 * a + 1] << 8));
        const float lo = Axis(range.min, a), hi = Axis(range.max, a);
        Axis(p, a) = lo + (hi - lo) / kStepsPerExtent * step;
    }
    out = p;
    return true;
}

uint32_t PackRotation(const engine::Quaternion& rotation) {
    const engine::Quaternion q = rotation.normalized();
    const float c[4] = {q.x, q.y, q.z, q.w};
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    // q and -q are the same rotation: send the one whose largest component is positive, so the
    // receiver can rebuild it from the other three.
    const float sign = c[largest] < 0 ? -1.0f : 1.0f;
    uint32_t packed = uint32_t(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        // Rounding may leave a component slightly past the limit; unclamped, its step could exceed
        // 10 bits and spill into the neighbouring field.
        const float v = std::clamp(c[i] * sign, -kSmallLimit, kSmallLimit);
        // The identity's three zeros each give 511.5, rounded to 512, so it packs to 0xE0080200
        // and its zeros come back as about 0.0007.
        const auto step = uint32_t(std::lround((v + kSmallLimit) / (2 * kSmallLimit) * kSmallSteps));
        packed |= step << shift;
        shift -= 10;
    }
    return packed;
}

engine::Quaternion UnpackRotation(uint32_t packed) {
    const int largest = int(packed >> 30);
    float c[4];
    float sum = 0;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        const float step = float((packed >> shift) & 0x3FF);
        c[i] = step / kSmallSteps * (2 * kSmallLimit) - kSmallLimit;
        sum += c[i] * c[i];
        shift -= 10;
    }
    // Decoded steps can have squares summing to more than 1; the floor of zero avoids the root of
    // a negative number, and normalizing then restores unit length.
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    return engine::Quaternion(c[0], c[1], c[2], c[3]).normalized();
}

}  // namespace net
