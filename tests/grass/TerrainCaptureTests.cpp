/*
 * Checks how a top-down terrain capture fits its camera to the ground, and what it hands to the
 * shaders. The fixture builds ground cubes and capture objects in a real app. A capture is put
 * together while inactive, then switched on and stepped, because its work starts with activation
 * and the first step. The results are read from the capture's own fields, from its child camera
 * and from the app's render globals, which have to agree. The tool settings test at the end needs
 * no app, just a log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include "game/grass/RenderTerrainMap.h"
#include "game/grass/SO_GrassToolSettings.h"
#include "tests/support/TempDir.h"

using engine::Vector3;

namespace {

class TerrainCapture : public ::testing::Test {
protected:
    // Gives a box with `position` at its centre and `scale` as its full size. With y 5 and height
    // 10 the ground runs from 0 to 10.
    engine::MeshRenderer& AddGround(Vector3 position, Vector3 scale) {
        engine::GameObject& object = app.CreateGameObject("ground");
        object.transform().SetPosition(position);
        object.transform().SetLocalScale(scale);
        auto& renderer = object.AddComponent<engine::MeshRenderer>();
        renderer.mesh = engine::Meshes::Of(app).Get(engine::PrimitiveType::Cube);
        return renderer;
    }
    // The capture object at `position` with its camera as a child, switched on after set-up.
    RenderTerrainMap& AddCapture(Vector3 position, const std::vector<engine::Renderer*>& ground) {
        engine::GameObject& object = app.CreateGameObject("terrain capture");
        object.transform().SetPosition(position);
        // Inactive until the renderers are filled in; otherwise the capture could start with an
        // empty list and fit its box to nothing.
        object.SetActive(false);
        engine::GameObject& cameraObject = app.CreateGameObject("capture camera");
        cameraObject.transform().SetParent(&object.transform(), false);
        // Looks almost straight down. The tiny z keeps the direction from being parallel to the up
        // axis, which would leave the camera's roll undefined.
        cameraObject.transform().SetForward({0, -1, 0.0001f});
        cameraObject.AddComponent<engine::Camera>();
        auto& capture = object.AddComponent<RenderTerrainMap>();
        for (engine::Renderer* r : ground) capture.renderers.emplace_back(*r);
        object.SetActive(true);
        return capture;
    }

    // The order of these three matters: the app needs the directory's path when it is built, and
    // the scope needs the app. Destruction runs in reverse, so the directory goes last.
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "capture", .dataDir = dir.path()}};
    engine::App::Scope scope{app};
};

}  // namespace

// The box, orthographic size and camera height for a 100 x 10 x 100 map, for a capture without
// ground, and for ground far from the capture object.
TEST_F(TerrainCapture, BoxOrthographicSizeAndCameraHeight) {
    // The far-away row shows that the box comes from the ground and not from the capture object.
    // Without ground the box shrinks to zero size at the capture object's own position. The size
    // 56.71 matches the box's diagonal, sqrt(100² + 10² + 100²) = 141.77, divided by 2.5.
    struct Case {
        const char* what;
        Vector3 capturePosition;
        bool withGround;
        Vector3 centre, size;
        float orthographicSize;
    } cases[] = {
        {"100 x 10 x 100 map", {0, 0, 0}, true, {0, 5, 0}, {100, 10, 100}, 56.71f},
        {"ground far away", {500, 0, -300}, true, {0, 5, 0}, {100, 10, 100}, 56.71f},
        {"no ground", {7, 2, 3}, false, {7, 2, 3}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        std::vector<engine::Renderer*> ground;
        if (c.withGround) ground.push_back(&AddGround({0, 5, 0}, {100, 10, 100}));
        RenderTerrainMap& capture = AddCapture(c.capturePosition, ground);
        app.Step(0);  // Start captures again
        EXPECT_EQ(capture.bounds.center, c.centre) << c.what;
        EXPECT_EQ(capture.bounds.size(), c.size) << c.what;
        engine::Camera* camera = capture.camToDrawWith.Get();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->orthographic);
        EXPECT_NEAR(camera->orthographicSize, c.orthographicSize, 0.01f) << c.what;
        const Vector3 p = camera->transform().position();
        // The camera sits 5 units above the top of the box: 5 + 5 + 5 = 15 for the map, and 2 + 0
        // + 5 = 7 without ground. This is a world position, so it holds even though the camera
        // stays a child of a capture object 500 units away.
        EXPECT_EQ(p, Vector3(c.centre.x, c.centre.y + c.size.y * 0.5f + 5, c.centre.z)) << c.what;
        EXPECT_EQ(camera->transform().parent(), &capture.transform()) << c.what;
        EXPECT_FALSE(camera->enabled()) << "the capture camera is off between captures: " << c.what;

        // Texture, size and position are published together, and all three must describe the same
        // capture for a lookup by world position to hit the right texel.
        const engine::RenderSettings& settings = engine::RenderSettings::Of(app);
        EXPECT_EQ(settings.GetGlobalTexture(RenderTerrainMap::kTerrainDiffuse), capture.tempTex) << c.what;
        EXPECT_EQ(capture.tempTex->width(), 512);
        EXPECT_NEAR(settings.GetGlobalFloat(RenderTerrainMap::kCamSize), c.orthographicSize, 0.01f) << c.what;
        const engine::Vector4 published = settings.GetGlobalVector(RenderTerrainMap::kCamPos);
        EXPECT_EQ(Vector3(published.x, published.y, published.z), p) << c.what;
        EXPECT_EQ(published.w, 0);
        // The app is shared by all rows, so the objects are removed and one step is run before the
        // next row adds its own. The row without ground has no first element to remove.
        app.Destroy(capture.gameObject());
        if (!ground.empty()) app.Destroy(ground.front()->gameObject());
        app.Step(0);
    }
}

TEST_F(TerrainCapture, LiveRefreshKeepsTheCameraDrawingOnlyWhenAskedFor) {
    engine::MeshRenderer& ground = AddGround({0, 5, 0}, {100, 10, 100});
    RenderTerrainMap& still = AddCapture({0, 0, 0}, {&ground});
    app.Step(0);
    // Three seconds in all, well past the one second after which a live capture turns its camera
    // on.
    for (int i = 0; i < 30; ++i) app.Step(0.1f);
    EXPECT_FALSE(still.camToDrawWith->enabled()) << "without live refresh the camera stays off";
    app.Destroy(still.gameObject());
    app.Step(0);

    engine::GameObject& object = app.CreateGameObject("live capture");
    object.SetActive(false);
    engine::GameObject& cameraObject = app.CreateGameObject("camera");
    cameraObject.transform().SetParent(&object.transform(), false);
    cameraObject.AddComponent<engine::Camera>();
    auto& live = object.AddComponent<RenderTerrainMap>();
    live.renderers.emplace_back(ground);
    // Set before activation, like the renderers, so the capture starts with live refresh already
    // on.
    live.RealTimeDiffuse = true;
    object.SetActive(true);
    app.Step(0);
    app.Step(0.5f);
    EXPECT_FALSE(live.camToDrawWith->enabled());
    // The camera is still off at 0.5 seconds; ten more steps bring the total to 1.5, past the
    // one-second mark.
    for (int i = 0; i < 10; ++i) app.Step(0.1f);
    EXPECT_TRUE(live.camToDrawWith->enabled()) << "from 1 second on the camera draws every frame";
    EXPECT_EQ(live.camToDrawWith->targetTexture, live.tempTex);
}

// Runs on a bare log without an app. The capture is attached before the call so that it sees the
// message.
TEST(GrassToolSettings, NewLayersAreEightBlockingAndOnlyTheFirstFading) {
    engine::Log log;
    engine::LogCapture capture(log);
    SO_GrassToolSettings settings;
    settings.CreateNewLayers(log);
    // Parentheses make eight elements of 1; braces would make a list of two, 8 and 1.
    EXPECT_EQ(settings.layerBlocking, std::vector<float>(8, 1.0f));
    // The outer parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(settings.layerFading,
              (std::vector<bool>{true, false, false, false, false, false, false, false}));
    EXPECT_TRUE(capture.Contains("Setting up initial tool settings"));
}
