#include <gtest/gtest.h>

#include <memory>

#include "content/grass/GrassShaders.h"
#include "engine/log/Log.h"
#include "engine/render/gl/GlGpuDevice.h"
#include "game/grass/GrassComputeScript.h"
#include "game/settings/LocalPreferences.h"
#include "tests/render/RenderFixture.h"

using engine::Vector3;

namespace {

// A row of grass points along x on the ground, seen from the side on the software rasteriser.
class GrassRender : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine::GpuDevice::Install(app, std::make_unique<engine::gl::GlGpuDevice>());
        LocalPreferences::Set(LocalPreferences::GRASS_KEY, true);
        camera = &AddCamera({0, 0.6f, -4}, {0, 0.6f, 0});
        camera->gameObject().SetTag(engine::Camera::kMainCameraTag);
        settings = content::DefaultGrassSettings();
        // Plain white blades standing straight, so their outline shows where they are.
        settings->topTint = settings->bottomTint = engine::Color::white();
        settings->bladeForwardAmount = 0;
        settings->bladeRadius = 0;
        settings->windStrength = 0;
        settings->bottomWidth = 0.5f;  // blades a unit wide, overlapping along the row
    }
    void TearDown() override {
        if (grassObject) app.Destroy(*grassObject);
        app.Step(0);
        engine::GpuDevice::Install(app, nullptr);
        RenderFixture::TearDown();
    }

    GrassComputeScript& AddGrass() {
        grassObject = &app.CreateGameObject("grass");
        grassObject->SetActive(false);
        auto& grass = grassObject->AddComponent<GrassComputeScript>();
        grass.currentPresets = settings;
        for (int i = 0; i <= 40; ++i)
            grass.grassData.push_back(
                {{-2.0f + 0.1f * static_cast<float>(i), 0, 0}, {0, 1, 0}, {1, 1}, {0, 1, 0}});
        grassObject->SetActive(true);
        return grass;
    }

    void Frame() {
        app.Step(1.0f / 60);
        Render();
    }
    static bool Green(const rendertest::Rgba& c) { return c.g > 60 && c.r < 40 && c.b < 40; }
    // The top-most row (from the top) of grass in a pixel column, or kHeight when there is none.
    int GrassTop(int x) const {
        for (int y = 0; y < kHeight; ++y)
            if (Green(At(x, y))) return y;
        return kHeight;
    }

    engine::Camera* camera = nullptr;
    std::shared_ptr<SO_GrassSettings> settings;
    engine::GameObject* grassObject = nullptr;
};

}  // namespace

TEST_F(GrassRender, GrassCoversTheRowAndNothingOutsideItsBox) {
    GrassComputeScript& grass = AddGrass();
    Frame();
    ASSERT_TRUE(grass.m_Initialized);
    EXPECT_GT(grass.m_DispatchSize, 0);
    // Where the blades can be: x from -2.5 to 2.5 (half a blade's width beyond the row), y 0 to 1,
    // z from -0.5 to 0.5.
    const Vector3 lo = camera->WorldToScreenPoint({-2.6f, 1.05f, -0.5f});
    const Vector3 hi = camera->WorldToScreenPoint({2.6f, -0.05f, -0.5f});
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float sx = static_cast<float>(x) + 0.5f, sy = static_cast<float>(kHeight - 1 - y) + 0.5f;
            const bool inBox = sx >= lo.x && sx <= hi.x && sy >= hi.y && sy <= lo.y;
            if (Green(At(x, y))) ++(inBox ? inside : outside);
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 150);
    // The middle of the row is covered from the root up to most of the blade's height.
    const Vector3 root = camera->WorldToScreenPoint({0, 0.1f, 0});
    const Vector3 upper = camera->WorldToScreenPoint({0, 0.6f, 0});
    EXPECT_TRUE(Green(At(static_cast<int>(root.x), kHeight - 1 - static_cast<int>(root.y))));
    EXPECT_TRUE(Green(At(static_cast<int>(upper.x), kHeight - 1 - static_cast<int>(upper.y))));
}

TEST_F(GrassRender, BladesBendAwayFromAnInteractor) {
    engine::GameObject& body = app.CreateGameObject("player");
    body.transform().SetPosition({0, 0, 0});
    body.AddComponent<ShaderInteractor>().radius = 1;
    AddGrass();
    Frame();
    const int centre = static_cast<int>(camera->WorldToScreenPoint({0, 0, 0}).x);
    const int far = static_cast<int>(camera->WorldToScreenPoint({1.8f, 0, 0}).x);
    const int pressedTop = GrassTop(centre), farTop = GrassTop(far);

    // The same row without the interactor stands at full height in the middle.
    app.Destroy(body);
    grassObject->SetActive(false);
    grassObject->SetActive(true);
    Frame();
    const int standingTop = GrassTop(centre);
    ASSERT_LT(standingTop, kHeight);
    EXPECT_GT(pressedTop, standingTop + 4) << "blades at the interactor are pressed down";
    EXPECT_NEAR(farTop, GrassTop(far), 1) << "blades beyond its radius are left alone";
}

TEST_F(GrassRender, GrassBehindTheCameraIsCulledAndNotDispatched) {
    GrassComputeScript& grass = AddGrass();
    camera->transform().SetForward({0, 0, -1});
    Frame();
    EXPECT_TRUE(grass.grassVisibleIDList.empty());
    EXPECT_EQ(grass.m_DispatchSize, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_FALSE(Green(At(x, y))) << x << "," << y;

    // Turning back refreshes the visible list and the grass draws again.
    camera->transform().SetForward({0, 0, 1});
    Frame();
    EXPECT_EQ(grass.grassVisibleIDList.size(), grass.grassData.size());
    EXPECT_LT(GrassTop(kWidth / 2), kHeight);
}

TEST_F(GrassRender, AMapWhoseGrassDoesNotFitDrawsWhatFitsAndLogsIt) {
    engine::LogCapture log(app.log());
    engine::GameObject& object = app.CreateGameObject("grass");
    object.SetActive(false);
    auto& grass = object.AddComponent<GrassComputeScript>();
    grass.currentPresets = settings;
    grass.maxBufferSize = 50;  // far fewer triangles than the row needs
    for (int i = 0; i <= 40; ++i)
        grass.grassData.push_back(
            {{-2.0f + 0.1f * static_cast<float>(i), 0, 0}, {0, 1, 0}, {0.5f, 1}, {0, 1, 0}});
    object.SetActive(true);
    grassObject = &object;
    Frame();
    EXPECT_TRUE(grass.m_Initialized);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "only what fits is drawn"));
    int green = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) green += Green(At(x, y)) ? 1 : 0;
    EXPECT_GT(green, 0);
}

TEST_F(GrassRender, TheSettingsShadowSwitchCastsTheGrassShadowOnTheGround) {
    AddShape(engine::PrimitiveType::Plane, {0, 0, 0}, engine::Color::white(), {2, 1, 2});
    AddSun({0, -1, 0.7f});
    camera->transform().SetPosition({0, 8, 0.5f});
    camera->transform().SetForward({0, -1, 0.001f});
    AddGrass();
    // The mean brightness of the ground just past the row, where the sun throws the blades' shadow.
    const auto groundBrightness = [this] {
        int sum = 0, n = 0;
        for (float x = -1.5f; x <= 1.5f; x += 0.25f) {
            const Vector3 p = camera->WorldToScreenPoint({x, 0, 0.45f});
            const auto c = At(static_cast<int>(p.x), kHeight - 1 - static_cast<int>(p.y));
            sum += c.r + c.b;  // the blades are green: red and blue are the ground's
            ++n;
        }
        return sum / n;
    };
    Frame();
    const int lit = groundBrightness();
    settings->castShadow = true;
    Frame();
    EXPECT_LT(groundBrightness(), lit - 20);
}
