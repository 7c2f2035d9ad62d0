#pragma once

#include "engine/Assert.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// A 4x4 matrix for transforms and projections, stored column-major (m[column * 4 + row], the layout
// shaders take). Matrices multiply column vectors: (A * B) * v == A * (B * v), B applied first.
struct Matrix4x4 {
    float m[16] = {};

    constexpr Matrix4x4() = default;

    static constexpr Matrix4x4 zero() { return {}; }
    static constexpr Matrix4x4 identity() {
        Matrix4x4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }

    constexpr float& operator()(int row, int column) {
        ENGINE_ASSERT(row >= 0 && row < 4 && column >= 0 && column < 4, "Matrix4x4 index out of range");
        return m[column * 4 + row];
    }
    constexpr float operator()(int row, int column) const {
        ENGINE_ASSERT(row >= 0 && row < 4 && column >= 0 && column < 4, "Matrix4x4 index out of range");
        return m[column * 4 + row];
    }
    constexpr Vector4 GetColumn(int i) const {
        return {(*this)(0, i), (*this)(1, i), (*this)(2, i), (*this)(3, i)};
    }
    constexpr Vector4 GetRow(int i) const {
        return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2), (*this)(i, 3)};
    }
    constexpr void SetColumn(int i, const Vector4& v) {
        for (int row = 0; row < 4; ++row) (*this)(row, i) = v[row];
    }
    constexpr void SetRow(int i, const Vector4& v) {
        for (int column = 0; column < 4; ++column) (*this)(i, column) = v[column];
    }

    // Scale first, then rotate, then translate: the local-to-parent matrix of a transform.
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    // Projection for a camera space that looks down -z with y up (the OpenGL convention); clip space
    // z runs from -w at the near plane to +w at the far plane. fieldOfView is the vertical angle in
    // degrees, aspect is width / height, near and far are positive distances. A world-to-camera
    // matrix for it flips z: TRS(0, identity, (1, 1, -1)) * TRS(cameraPosition, cameraRotation, 1).inverse().
    static Matrix4x4 Perspective(float fieldOfView, float aspect, float zNear, float zFar);

    // The inverse; the zero matrix when this one is singular.
    Matrix4x4 inverse() const;
    float determinant() const;

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(const Vector4& v) const;
    // Transforms a point, with the perspective divide by w (for projections).
    Vector3 MultiplyPoint(const Vector3& point) const;
    // Transforms a point by an affine matrix (rotation, scale, translation); faster than MultiplyPoint.
    constexpr Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Transforms a direction: the upper 3x3 part only, no translation.
    constexpr Vector3 MultiplyVector(const Vector3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }

    // Exact element-wise comparison.
    constexpr bool operator==(const Matrix4x4&) const = default;
};

}  // namespace engine
