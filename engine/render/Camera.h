#pragma once

#include <cstdint>
#include <memory>

#include "engine/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/render/Ray.h"

namespace engine {

class Texture;

// A view into the world, drawn over the whole screen. It looks along its transform's forward (+z)
// with its up (+y); the transform's scale is ignored. Screen points are in pixels from the bottom-left
// corner of the screen, with z the depth in world units in front of the camera (along its forward).
class Camera : public Behaviour {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    float fieldOfView = 60;  // vertical view angle in degrees (perspective)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units (orthographic)

    // What the renderer reads. Cameras draw in order of depth (lowest first), each over the last.
    enum class ClearFlags { SolidColor, Depth, Nothing };
    float depth = 0;
    ClearFlags clearFlags = ClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    // Layers drawn: bit n set draws objects on layer n.
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The part of the screen (or target texture) drawn into, as fractions of it (0..1).
    Rect rect{0, 0, 1, 1};
    // Whether the sun's shadows show in this camera's view (the graphics settings' shadow switch).
    bool renderShadows = true;
    // A render texture to draw into instead of the screen; null draws to the screen.
    std::shared_ptr<Texture> targetTexture;
    // Render switches the settings screen sets and the renderer reads when it draws this camera.
    bool requiresDepthTexture = false;  // keep the depth texture (lens flares and some passes sample it)
    bool renderPostProcessing = false;  // run the post-processing stack (volumes) after the scene

    // The first enabled camera on an active object tagged "MainCamera" in the current App (in scene
    // order), or null.
    static Camera* main();
    static Camera* main(App& app);

    // The screen's size in pixels; a screen without a size (no display) counts as 1 x 1 so that the
    // conversions below stay finite.
    int pixelWidth() const;
    int pixelHeight() const;
    // Width / height of the screen.
    float aspect() const;

    // World space to camera space, which looks down -z (the projection's convention).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    // Camera space to clip space: perspective from fieldOfView, or orthographic from orthographicSize.
    Matrix4x4 projectionMatrix() const;
    // The same for a view of the given width / height (a viewport or render texture's).
    Matrix4x4 projectionMatrix(float viewAspect) const;

    // The screen point (pixels, z = depth in front of the camera) of a world point. A point behind
    // the camera gets a negative depth; one in the camera's own plane has no finite screen position
    // in perspective.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The world point at depth screen.z in front of the camera that shows at pixel (screen.x, screen.y).
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    // The ray from the near plane through pixel (screen.x, screen.y); screen.z is ignored.
    Ray ScreenPointToRay(const Vector3& screen) const;

private:
    // The camera-space point (looking down -z) at `pointDepth` that shows at the screen point's pixel.
    Vector3 ScreenToCameraPoint(float screenX, float screenY, float pointDepth) const;
};

}  // namespace engine
