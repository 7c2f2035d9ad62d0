#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/camera/CameraInputAxis.h"
#include "engine/camera/CameraRig.h"
#include "engine/camera/FreeLookCamera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/render/Camera.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

struct CameraRigTest : ::testing::Test {
    testsupport::TempDir dir;
    App app{AppOptions{.name = "rig", .dataDir = dir.path()}};
    App::Scope scope{app};
    GameObject& mainCamera = app.CreateGameObject("Main Camera");
    Camera& camera = mainCamera.AddComponent<Camera>();
    CameraRig& rig = mainCamera.AddComponent<CameraRig>();

    // A virtual camera sitting still at `at` (no targets), switched off until a test enables it.
    VirtualCamera& Still(const std::string& name, Vector3 at, int priority = 10) {
        GameObject& o = app.CreateGameObject(name);
        o.transform().SetPosition(at);
        auto& v = o.AddComponent<VirtualCamera>();
        v.priority = priority;
        v.SetEnabled(false);
        return v;
    }
    Vector3 shown() const { return camera.transform().position(); }
};

TEST_F(CameraRigTest, RigLeavesTheCameraAloneWhileNoVirtualCameraIsLive) {
    VirtualCamera& intro = Still("intro", {0, 10, 0});
    app.Step(0.02f);
    camera.transform().SetPosition({1, 2, 3});  // placed by a first-person controller
    camera.fieldOfView = 75;
    app.Step(0.02f);
    EXPECT_EQ(shown(), Vector3(1, 2, 3));
    EXPECT_EQ(camera.fieldOfView, 75);

    intro.SetEnabled(true);  // the first live camera is cut to
    app.Step(0.02f);
    EXPECT_EQ(rig.ActiveVirtualCamera(), &intro);
    EXPECT_EQ(shown(), Vector3(0, 10, 0));
    EXPECT_EQ(camera.fieldOfView, 60);

    intro.SetEnabled(false);
    app.Step(0.02f);
    camera.transform().SetPosition({1, 2, 3});
    app.Step(0.02f);
    EXPECT_EQ(rig.ActiveVirtualCamera(), nullptr);
    EXPECT_EQ(shown(), Vector3(1, 2, 3));
}

TEST_F(CameraRigTest, HighestPriorityIsLiveAndTheLatestEnabledWinsATie) {
    rig.blendStyle = CameraBlendStyle::Cut;
    VirtualCamera& a = Still("a", {1, 0, 0}, 10);
    VirtualCamera& b = Still("b", {2, 0, 0}, 10);
    VirtualCamera& high = Still("high", {3, 0, 0}, 20);
    a.SetEnabled(true);
    b.SetEnabled(true);
    app.Step(0.02f);
    EXPECT_EQ(rig.ActiveVirtualCamera(), &b);
    a.SetEnabled(false);
    a.SetEnabled(true);  // enabled again: now the latest
    app.Step(0.02f);
    EXPECT_EQ(rig.ActiveVirtualCamera(), &a);
    high.SetEnabled(true);
    app.Step(0.02f);
    EXPECT_EQ(rig.ActiveVirtualCamera(), &high);
    app.Destroy(high.gameObject());
    app.Step(0.02f);
    app.Step(0.02f);
    EXPECT_EQ(rig.ActiveVirtualCamera(), &a);
    EXPECT_EQ(shown(), Vector3(1, 0, 0));
}

TEST_F(CameraRigTest, BlendFollowsItsCurveFromTheOldCameraToTheNew) {
    struct Case {
        CameraBlendStyle style;
        float atQuarter;  // fraction of the way shown a quarter into the blend
    } cases[] = {
        {CameraBlendStyle::Cut, 1},
        {CameraBlendStyle::Linear, 0.25f},
        {CameraBlendStyle::EaseInOut, 0.15625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        rig.blendStyle = c.style;
        rig.blendTime = 1;
        VirtualCamera& from = Still("from", {0, 0, 0});
        VirtualCamera& to = Still("to", {8, 0, 0});
        from.SetEnabled(true);
        app.Step(0.25f);
        from.SetEnabled(false);
        to.SetEnabled(true);
        app.Step(0.25f);
        EXPECT_NEAR(shown().x, 8 * c.atQuarter, 1e-3f);
        for (int i = 0; i < 3; ++i) app.Step(0.25f);
        EXPECT_NEAR(shown().x, 8, 1e-4f);
        EXPECT_FALSE(rig.IsBlending());
        app.Destroy(from.gameObject());
        app.Destroy(to.gameObject());
        app.Step(0.25f);
        app.Step(0.25f);  // no live camera now: the next case starts with a cut
    }
}

// A change during a blend starts again from what is on screen, without a jump.
TEST_F(CameraRigTest, SwitchingMidBlendStartsFromTheShownPose) {
    rig.blendStyle = CameraBlendStyle::Linear;
    rig.blendTime = 1;
    VirtualCamera& a = Still("a", {0, 0, 0});
    VirtualCamera& b = Still("b", {8, 0, 0});
    VirtualCamera& c = Still("c", {0, 8, 0});
    a.SetEnabled(true);
    app.Step(0.25f);
    a.SetEnabled(false);
    b.SetEnabled(true);
    app.Step(0.25f);
    app.Step(0.25f);
    ASSERT_NEAR(shown().x, 4, 1e-3f);
    b.SetEnabled(false);
    c.SetEnabled(true);
    app.Step(0.25f);
    app.Step(0.25f);
    EXPECT_NEAR(shown().x, 2, 1e-3f);
    EXPECT_NEAR(shown().y, 4, 1e-3f);
}

TEST_F(CameraRigTest, VirtualCameraFollowsAndLooksAtItsTargets) {
    GameObject& player = app.CreateGameObject("player");
    GameObject& ball = app.CreateGameObject("ball");
    player.transform().SetPosition({5, 0, 5});
    ball.transform().SetPosition({5, 2, 15});
    VirtualCamera& v = Still("v", {});
    v.follow = Ref<GameObject>(player);
    v.lookAt = Ref<GameObject>(ball);
    v.followOffset = {0, 2, 0};
    v.SetEnabled(true);
    app.Step(0.02f);
    EXPECT_TRUE(Vector3::Approximately(shown(), {5, 2, 5}));
    EXPECT_TRUE(Vector3::Approximately(camera.transform().forward(), {0, 0, 1}, 1e-4f));

    app.Destroy(ball);  // a target that goes away: it keeps the rotation it had
    app.Step(0.02f);
    player.transform().SetPosition({6, 0, 5});
    app.Step(0.02f);
    EXPECT_TRUE(Vector3::Approximately(shown(), {6, 2, 5}));
    EXPECT_TRUE(Vector3::Approximately(camera.transform().forward(), {0, 0, 1}, 1e-4f));
}

// A component installs the hook and must take it away when it goes; a later owner's hook must survive
// the earlier owner's removal.
class AxisHookOwner : public Behaviour {
public:
    float answer = 0;
    void Start() override {
        CameraInputAxis::Of(app()).Install(
            *this, [this](std::string_view axis) { return axis == "Mouse X" ? answer : 0; });
    }
    void OnDestroy() override { CameraInputAxis::Of(app()).Uninstall(*this); }
};

TEST_F(CameraRigTest, FreeLookReadsAxesThroughTheHookWhileItsOwnerLives) {
    GameObject& target = app.CreateGameObject("target");
    FreeLookCamera& look = app.CreateGameObject("tpv").AddComponent<FreeLookCamera>();
    look.follow = Ref<GameObject>(target);
    look.xAxis.value = 350;
    look.xAxis.speed = 2;

    auto& first = app.CreateGameObject("first").AddComponent<AxisHookOwner>();
    first.answer = 5;
    app.Step(0.02f);                          // Start installs the hook before the rig runs in the late phase
    EXPECT_NEAR(look.xAxis.value, 0, 1e-3f);  // 350 + 5 x 2 wraps round to 0

    auto& second = app.CreateGameObject("second").AddComponent<AxisHookOwner>();
    second.answer = 1;
    app.Step(0.02f);  // replaced
    EXPECT_NEAR(look.xAxis.value, 2, 1e-3f);
    app.Destroy(first.gameObject());
    app.Step(0.02f);
    app.Step(0.02f);
    EXPECT_NEAR(look.xAxis.value, 6, 1e-3f);  // the first owner's removal left the second hook alone
    EXPECT_TRUE(CameraInputAxis::Of(app).installed());

    app.Destroy(second.gameObject());
    app.Step(0.02f);
    EXPECT_FALSE(CameraInputAxis::Of(app).installed());
    app.Step(0.02f);  // the engine's own axis: no pointer motion
    EXPECT_NEAR(look.xAxis.value, 8, 1e-3f);

    look.yAxis.value = 0;
    app.Step(0.02f);
    const Vector3 low = look.transform().position();
    look.yAxis.value = 1;
    app.Step(0.02f);
    EXPECT_NEAR(low.y, look.bottomHeight, 1e-4f);
    EXPECT_NEAR(look.transform().position().y, look.topHeight, 1e-4f);
    EXPECT_NEAR(std::hypot(low.x, low.z), look.radius, 1e-4f);
}

}  // namespace
