/*
 * Finds the main camera and converts points between world, camera, clip and screen space. Nothing
 * is cached: matrices are rebuilt on each call from the transform, the public view fields and the
 * current screen size, so changes to them take effect at once. WorldToScreenPoint goes through the
 * view and projection matrices, while the way back skips inverting the projection and scales the
 * pixel by the view's half height at the wanted depth.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

// Reused by Camera::main so that looking up the main camera does not allocate after the first call.
struct MainCameraSearch {
    std::vector<GameObject*> tagged;
    std::vector<Camera*> cameras;
};

// Camera space looks down -z while the camera's transform looks down +z.
constexpr Matrix4x4 FlipZ() {
    // Negating z twice restores it, so this matrix is its own inverse and serves both view
    // directions.
    Matrix4x4 r = Matrix4x4::identity();
    r(2, 2) = -1;
    return r;
}

// Maps camera z from -zNear to -zFar onto clip z from -1 to 1. With near 1 and far 3, z = -1 gives
// 1 - 2 = -1 and z = -3 gives 3 - 2 = 1. The planes must differ, and halfHeight and aspect must
// not be zero, or the divisions break down.
Matrix4x4 Orthographic(float halfHeight, float aspect, float zNear, float zFar) {
    const float depth = zFar - zNear;
    Matrix4x4 r;
    r(0, 0) = 1.0f / (halfHeight * aspect);
    r(1, 1) = 1.0f / halfHeight;
    r(2, 2) = -2.0f / depth;
    r(2, 3) = -(zFar + zNear) / depth;
    r(3, 3) = 1;
    return r;
}

}  // namespace

Camera* Camera::main() {
    return main(App::Current());
}

Camera* Camera::main(App& app) {
    auto& search = app.Slot<MainCameraSearch>();
    // The lists outlive the call, so pointers from an earlier lookup must be dropped before the
    // lists are read again.
    search.tagged.clear();
    app.FindGameObjectsWithTag(kMainCameraTag, search.tagged);
    for (GameObject* object : search.tagged) {
        search.cameras.clear();
        object->GetComponents(search.cameras);
        for (Camera* camera : search.cameras)
            if (camera->enabled()) return camera;
    }
    return nullptr;
}

int Camera::pixelWidth() const {
    return std::max(app().screen().width, 1);
}

int Camera::pixelHeight() const {
    return std::max(app().screen().height, 1);
}

float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // The inverse of the rigid pose: undo the translation, then the rotation.
    const Matrix4x4 inversePose =
        Matrix4x4::TRS(Vector3::zero(), Quaternion::Inverse(t.rotation()), Vector3::one()) *
        Matrix4x4::TRS(-t.position(), Quaternion::identity(), Vector3::one());
    return FlipZ() * inversePose;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    const Transform& t = transform();
    // The reverse order of worldToCameraMatrix: flip z first, then apply the pose.
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()) * FlipZ();
}

Matrix4x4 Camera::projectionMatrix() const {
    return projectionMatrix(aspect());
}

Matrix4x4 Camera::projectionMatrix(float viewAspect) const {
    if (orthographic) return Orthographic(orthographicSize, viewAspect, nearClipPlane, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, viewAspect, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 local = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(local.x, local.y, local.z, 1);
    // The divide by w gives -1 to 1 across the view; the next step maps that to 0 to the pixel
    // size.
    const float ndcX = clip.x / clip.w, ndcY = clip.y / clip.w;
    return {(ndcX + 1) * 0.5f * static_cast<float>(pixelWidth()),
            (ndcY + 1) * 0.5f * static_cast<float>(pixelHeight()), -local.z};
}

Vector3 Camera::ScreenToCameraPoint(float screenX, float screenY, float pointDepth) const {
    // On a screen 800 wide, x = 600 gives 0.75 * 2 - 1 = 0.5, halfway from the centre to the right
    // edge.
    const float ndcX = screenX / static_cast<float>(pixelWidth()) * 2 - 1;
    const float ndcY = screenY / static_cast<float>(pixelHeight()) * 2 - 1;
    // Half the view's height at that pointDepth: fixed for orthographic views, growing with the pointDepth
    // for perspective ones.
    const float halfHeight =
        orthographic ? orthographicSize : std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f) * pointDepth;
    return {ndcX * halfHeight * aspect(), ndcY * halfHeight, -pointDepth};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return cameraToWorldMatrix().MultiplyPoint3x4(ScreenToCameraPoint(screen.x, screen.y, screen.z));
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    const Matrix4x4 toWorld = cameraToWorldMatrix();
    // Two points under the same pixel, one unit of depth apart, give the direction. Their
    // difference has length 1 for orthographic views or the centre pixel, and is longer towards
    // the edges in perspective.
    const Vector3 start = toWorld.MultiplyPoint3x4(ScreenToCameraPoint(screen.x, screen.y, nearClipPlane));
    const Vector3 further =
        toWorld.MultiplyPoint3x4(ScreenToCameraPoint(screen.x, screen.y, nearClipPlane + 1));
    return Ray(start, further - start);
}

}  // namespace engine
