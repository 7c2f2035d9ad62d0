/*
 * Tests the moving parts of the menu: a scrolling background, an avatar target that follows the
 * pointer, and the loader that switches off render features. The camera is tested here too,
 * because the avatar's target is placed by turning a screen pixel into a world point at the
 * target's depth. Tests place objects by hand, step the App by known frame times and compare
 * positions with values worked out from the screen of 1920 by 1080. The last test loads the real
 * scenes and checks that they wire these same parts together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderFeature.h"
#include "engine/ui/RawImage.h"
#include "game/app/GameLoader.h"
#include "game/app/MenuHeadController.h"
#include "game/app/ui/BackgroundScroller.h"
#include "tests/app/AppShellFixture.h"

namespace {

using engine::Vector2;
using engine::Vector3;

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float eps = 1e-3f) {
    // Compares with a tolerance, and on failure prints both points, which a bare true or false
    // would not show.
    if (Vector3::Approximately(actual, expected, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

struct MenuWidgetsTest : apptest::AppShellFixture {
    // The camera gets the main camera tag unless told otherwise, so a test for an ordinary camera
    // has to pass another tag.
    engine::Camera& MakeCamera(const Vector3& position = {}, const engine::Quaternion& rotation = {},
                               const std::string& tag = engine::Camera::kMainCameraTag) {
        engine::GameObject& object = app.CreateGameObject("Camera");
        object.SetTag(tag);
        object.transform().SetPositionAndRotation(position, rotation);
        return object.AddComponent<engine::Camera>();
    }
};

TEST_F(MenuWidgetsTest, BackgroundScrollsItsTextureRectangleKeepingItsSize) {
    engine::GameObject& background = app.CreateGameObject("Background");
    auto& image = background.AddComponent<engine::RawImage>();
    image.uvRect = engine::Rect(0.5f, 0.25f, 2, 3);
    auto& scroller = background.AddComponent<BackgroundScroller>();
    // The speeds are in texture units per second. The steps below add up to 0.3 s in 12 frames of
    // two lengths, so x goes from 0.5 to 0.53 and y from 0.25 to 0.19. Counting frames instead of
    // time would miss both values.
    scroller.x = 0.1f;
    scroller.y = -0.2f;

    Step(10, 0.02f);  // 0.2 s
    Step(2, 0.05f);   // 0.1 s more, with longer frames
    EXPECT_EQ(scroller.img.Get(), &image) << "takes the raw image on its own object";
    EXPECT_NEAR(image.uvRect.x, 0.5f + 0.1f * 0.3f, 1e-5f);
    EXPECT_NEAR(image.uvRect.y, 0.25f - 0.2f * 0.3f, 1e-5f);
    EXPECT_EQ(image.uvRect.width, 2);
    EXPECT_EQ(image.uvRect.height, 3);

    // A paused game stops the background with the rest of the scene.
    app.time().timeScale = 0;
    // This has to be a copy: a reference to uvRect would compare the rectangle with itself.
    const engine::Rect paused = image.uvRect;
    Step(5);
    EXPECT_EQ(image.uvRect, paused);
}

// Points in view of differently placed cameras go to the screen and back to where they were.
TEST_F(MenuWidgetsTest, CameraScreenAndWorldPointsRoundTrip) {
    // The field of view has no effect on the orthographic row, whose size stays at the camera's
    // default.
    struct Case {
        const char* name;
        Vector3 position;
        Vector3 euler;
        bool orthographic;
        float fieldOfView;
    };
    const std::vector<Case> cases = {
        {"at the origin", {}, {}, false, 60},
        {"moved and turned", {3, -2, 7}, {20, 135, 10}, false, 75},
        {"looking straight down", {0, 10, 0}, {90, 0, 0}, false, 40},
        {"orthographic", {-4, 1, 2}, {0, -60, 0}, true, 60},
    };
    // These are in the camera's own space, all with a positive z, because a point behind the
    // camera has no place on the screen to come back from.
    const std::vector<Vector3> localPoints = {{0, 0, 5}, {1.5f, -0.7f, 3}, {-2, 1, 40}, {0.1f, 0.2f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Camera& camera = MakeCamera(c.position, engine::Quaternion::Euler(c.euler));
        camera.orthographic = c.orthographic;
        camera.fieldOfView = c.fieldOfView;
        for (const Vector3& local : localPoints) {
            // Taking the point through the camera's transform keeps it in view however the camera
            // is placed, and makes its local z the depth to expect on the screen.
            const Vector3 world = camera.transform().TransformPoint(local);
            const Vector3 screen = camera.WorldToScreenPoint(world);
            EXPECT_NEAR(screen.z, local.z, 1e-3f) << "depth along the camera's forward";
            EXPECT_TRUE(Near(camera.ScreenToWorldPoint(screen), world));
        }
        // The screen's centre lies straight ahead.
        EXPECT_TRUE(
            Near(camera.ScreenToWorldPoint({960, 540, 8}), camera.transform().TransformPoint({0, 0, 8})));
        // The ray begins on the near plane, not at the camera's position, so its origin is
        // nearClipPlane units ahead.
        const engine::Ray ray = camera.ScreenPointToRay({960, 540, 0});
        EXPECT_TRUE(Near(ray.direction, camera.transform().forward(), 1e-4f));
        EXPECT_TRUE(Near(ray.origin, camera.transform().TransformPoint({0, 0, camera.nearClipPlane})));
        // The next case makes its own camera, so this one is destroyed and a frame is run to
        // complete that.
        app.Destroy(camera.gameObject());
        Step();
    }
}

// The field of view is the vertical angle. At 90 degrees the half height equals the depth, so at
// depth 2 the top edge is at y 2, and the right edge is at 2 times 16/9, about 3.56.
TEST_F(MenuWidgetsTest, CameraScreenEdgesFollowTheViewAngleAndScreenShape) {
    engine::Camera& camera = MakeCamera();
    camera.fieldOfView = 90;  // the top edge at depth d is d above the axis
    EXPECT_NEAR(camera.aspect(), 1920.0f / 1080.0f, 1e-6f);
    EXPECT_TRUE(Near(camera.ScreenToWorldPoint({1920, 1080, 2}), {2 * 1920.0f / 1080.0f, 2, 2}));
    EXPECT_TRUE(Near(camera.ScreenToWorldPoint({0, 0, 2}), {-2 * 1920.0f / 1080.0f, -2, 2}));
    // The point is 3 up at depth 3, which lies on the top edge: screen y is 1080, x is the centre
    // at 960, and z keeps the depth.
    EXPECT_TRUE(Near(camera.WorldToScreenPoint({0, 3, 3}), {960, 1080, 3}));

    camera.orthographic = true;
    camera.orthographicSize = 4;  // half the view's height, at every depth
    // The same pixel gives a height of 4 at depth 1 and at depth 50, since distance does not
    // shrink an orthographic view.
    EXPECT_TRUE(Near(camera.ScreenToWorldPoint({960, 1080, 1}), {0, 4, 1}));
    EXPECT_TRUE(Near(camera.ScreenToWorldPoint({960, 1080, 50}), {0, 4, 50}));
    // A pixel on the left edge is used because a perspective ray from there would slant to the
    // left.
    const engine::Ray ray = camera.ScreenPointToRay({0, 540, 0});
    EXPECT_TRUE(Near(ray.direction, {0, 0, 1}, 1e-5f)) << "orthographic rays run parallel";
}

TEST_F(MenuWidgetsTest, MainCameraIsTheFirstEnabledOneOnAnActiveTaggedObject) {
    EXPECT_EQ(engine::Camera::main(), nullptr);
    MakeCamera({}, {}, "Untagged");
    EXPECT_EQ(engine::Camera::main(), nullptr) << "an untagged camera is not the main one";

    // The order of creation matters here, since the first camera that qualifies is the main one.
    engine::Camera& hidden = MakeCamera();
    engine::Camera& disabled = MakeCamera();
    // This camera shares its object with the disabled one, which shows that enabling is judged for
    // the component and not for its object.
    engine::Camera& second = disabled.gameObject().AddComponent<engine::Camera>();
    engine::Camera& later = MakeCamera();
    hidden.gameObject().SetActive(false);
    disabled.SetEnabled(false);
    EXPECT_EQ(engine::Camera::main(), &second) << "skips inactive objects and disabled cameras";

    // Destroying the object takes both of its cameras with it, so the search moves on to the last
    // one made.
    app.Destroy(disabled.gameObject());
    Step();
    EXPECT_EQ(engine::Camera::main(), &later);
}

// Holds a camera, a target and a head controller that Build wires together. The controller moves
// the target, and the tests read the target's position.
struct HeadControllerTest : MenuWidgetsTest {
    engine::Camera* camera = nullptr;
    engine::GameObject* target = nullptr;
    MenuHeadController* head = nullptr;

    // A 90 degree camera at the origin looking along +z and a target 2 in front of it; pixel
    // (1440, 810) lies halfway to the top-right corner, which at depth 2 is (2 * 16/9, 2).
    void Build(float lerpSpeed) {
        camera = &MakeCamera();
        camera->fieldOfView = 90;
        target = &app.CreateGameObject("HeadTarget");
        target->transform().SetPosition({0, 0, 2});
        head = &app.CreateGameObject("Avatar").AddComponent<MenuHeadController>();
        // The references are filled in before the first frame, because the controller needs its
        // camera and target when it updates.
        head->headTarget = engine::Ref<engine::GameObject>(*target);
        head->cam = engine::Ref<engine::Camera>(*camera);
        head->lerpSpeed = lerpSpeed;
    }
    Vector3 TargetPosition() const { return target->transform().position(); }
    // Pixel 1440 is 480 right of the centre, half of the 960 to the edge. The edge at depth 2 is
    // at 2 times 16/9, so half of it is 16/9. In the same way pixel 810 gives a height of 1.
    static constexpr float kHalfWidth = 16.0f / 9.0f;  // world x of pixel 1440 at depth 2
};

TEST_F(HeadControllerTest, TargetMovesTowardThePointerByTheClampedFraction) {
    Build(5);
    app.input().SetMousePosition({1440, 810});
    Step(1, 0.02f);  // 5 x 0.02 = a tenth of the way
    EXPECT_TRUE(Near(TargetPosition(), {0.1f * kHalfWidth, 0.1f, 2}));
    // The second step covers a tenth of what is left, not of the whole way: 0.1 + 0.1 x 0.9 =
    // 0.19.
    Step(1, 0.02f);
    EXPECT_TRUE(Near(TargetPosition(), {0.19f * kHalfWidth, 0.19f, 2}));

    // A long frame cannot overshoot: the fraction stops at the whole way.
    Step(1, 0.3f);
    EXPECT_TRUE(Near(TargetPosition(), {kHalfWidth, 1, 2}));

    // Another depth converts at that depth, and the target keeps its own z.
    target->transform().SetPosition({0, 0, 4});
    // The call comes between frames and still uses the last frame time: 5 x 0.3 = 1.5, which is
    // limited to 1. The top-right corner at depth 4 is 4 up and 4 times 16/9 to the right.
    head->MoveTargetToPos({1920, 1080});  // this frame's time (0.3 s) makes it the whole way
    EXPECT_TRUE(Near(TargetPosition(), {4 * kHalfWidth, 4, 4}));
}

TEST_F(HeadControllerTest, TouchPlatformsFollowTheLastTouchAndWaitForTheFirst) {
    // The platform is set before the controller exists, so the controller sees a touch device from
    // its start.
    app.application().platform = engine::RuntimePlatform::Android;
    Build(100);  // every frame moves the whole way
    app.input().SetMousePosition({1440, 810});
    Step();
    EXPECT_TRUE(head->isTouchControls);
    EXPECT_TRUE(Near(TargetPosition(), {0, 0, 2})) << "no touch yet: the mouse does not count";

    engine::Touch touch;
    touch.position = {1440, 810};
    app.input().SetTouches(std::vector<engine::Touch>{touch});
    Step();
    EXPECT_TRUE(Near(TargetPosition(), {kHalfWidth, 1, 2}));

    app.input().SetTouches({});
    // The target is moved back to the centre so that staying still can't pass for following. Only
    // the remembered touch position can bring it to the same point again.
    target->transform().SetPosition({0, 0, 2});
    Step();
    EXPECT_EQ(head->touchPosition, Vector2(1440, 810));
    EXPECT_TRUE(Near(TargetPosition(), {kHalfWidth, 1, 2})) << "keeps looking where the finger was";
}

TEST_F(MenuWidgetsTest, GameLoaderSwitchesOffItsAmbientOcclusionFeatures) {
    auto& features = engine::RenderFeatures::Of(app);
    auto low = features.Get("AO low"), high = features.Get("AO high"), outline = features.Get("Outline");
    EXPECT_TRUE(low->isActive() && high->isActive()) << "features start switched on";

    auto& first = app.CreateGameObject("GameLoader").AddComponent<GameLoader>();
    // This loader was made outside a build scope, so its list was still empty when it started.
    EXPECT_TRUE(low->isActive() && high->isActive()) << "an empty list switches nothing";
    // A loader built with its list (as scenes build it) switches the list off when created, even
    // when another loader is already registered.
    {
        // Inside the scope the component's start-up waits until the scope closes, which lets the
        // list be filled first. The checks must therefore come after the closing brace.
        engine::App::BuildScope build(app);
        auto& second = app.CreateGameObject("GameLoader").AddComponent<GameLoader>();
        // The null entry in the middle must be skipped, and the feature after it must still be
        // switched off.
        second.SSAO = {low, nullptr, high};
    }
    EXPECT_FALSE(low->isActive());
    EXPECT_FALSE(high->isActive());
    EXPECT_TRUE(outline->isActive()) << "features not in the list are left alone";
    EXPECT_EQ(GameLoader::Instance().Get(), &first);
}

TEST_F(MenuWidgetsTest, ScenesSwitchAmbientOcclusionOffAndPlaceTheMenuWidgets) {
    content::RegisterAppShellContent(app);
    const auto& all = engine::RenderFeatures::Of(app).all();
    ASSERT_FALSE(all.empty());
    // This sets the baseline: the features are on before a scene loads, so finding them off later
    // is the loader's doing.
    for (const auto& feature : all) EXPECT_TRUE(feature->isActive()) << feature->name();

    app.sceneManager().LoadScene(content::kFirstScene);
    Step();
    GameLoader* loader = GameLoader::Instance().Get();
    ASSERT_NE(loader, nullptr);
    ASSERT_FALSE(loader->SSAO.empty());
    for (const auto& feature : loader->SSAO) {
        EXPECT_FALSE(feature->isActive()) << feature->name();
        // Comparing the pointers rules out a loader that switches off features of its own with the
        // same names.
        EXPECT_EQ(engine::RenderFeatures::Of(app).Find(feature->name()), feature)
            << "the loader switches the App's own pipeline features";
    }

    // The menu gets its main camera and the avatar's look target.
    app.sceneManager().LoadScene("Menu");
    Step();
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    auto* head = app.FindObjectOfType<MenuHeadController>();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->cam.Get(), camera);
    EXPECT_NE(head->headTarget.Get(), nullptr);
    EXPECT_NE(app.FindObjectOfType<BackgroundScroller>(), nullptr);
    // The loop goes over all of the App's features, so one that is added to the pipeline but not
    // to the loader's list fails here. It also shows that leaving the first scene does not switch
    // them back on.
    for (const auto& feature : all) EXPECT_FALSE(feature->isActive()) << feature->name() << " stays off";
}

}  // namespace
