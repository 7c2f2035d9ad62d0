/*
 * Runs the grass renderer against a fake GPU device that records buffers, dispatches, shadow modes
 * and shader values. The fixture installs the device and the settings first; AddGrass then
 * activates a filled object, which sets the renderer up, and app.Step runs a frame whose requests
 * land in the fake. Tests pick buffers by creation order, so creating them in another order breaks
 * the indexes used here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuCompute.h"
#include "game/grass/GrassComputeScript.h"
#include "game/settings/LocalPreferences.h"
#include "tests/support/TempDir.h"

using engine::ComputeBufferType;
using engine::Vector3;

namespace {

// Records what the grass renderer asks of the GPU.
struct FakeBuffer : engine::ComputeBuffer {
    using ComputeBuffer::ComputeBuffer;
    void SetData(const void* data, size_t bytes) override {
        const auto* p = static_cast<const uint8_t*>(data);
        lastUpload.assign(p, p + bytes);
        ++uploads;
    }
    void SetCounterValue(uint32_t) override {}
    std::vector<uint8_t> lastUpload;
    // Counts calls rather than bytes, which lets a test tell whether a frame refreshed the buffer.
    int uploads = 0;
};

struct FakeDevice : engine::GpuDevice {
    size_t maxStorageBufferBytes() const override { return limit; }
    std::shared_ptr<engine::ComputeBuffer> CreateBuffer(int count, int stride,
                                                        ComputeBufferType type) override {
        // Widened before multiplying so a large count cannot overflow int. A request over the
        // limit gets null, as 2,500,000 * 84 = 210,000,000 bytes would against the default
        // 134,217,728.
        if (static_cast<size_t>(count) * static_cast<size_t>(stride) > limit) return nullptr;
        auto buffer = std::make_shared<FakeBuffer>(count, stride, type);
        // Shared ownership keeps a buffer readable after the renderer lets go of it, and keeps its
        // address from being reused by a later one.
        created.push_back(buffer);
        return buffer;
    }
    uint32_t ThreadGroupSizeX(const engine::ComputeShader&) override { return 64; }
    void Dispatch(const engine::ComputeShader& shader, int, int x, int, int) override {
        dispatches.push_back(x);
        // Only the values of the latest dispatch are kept, so tests read them after the Step they
        // care about.
        lastProperties = shader.properties;
    }
    void DrawProceduralIndirect(const engine::ProceduralMaterial&, const engine::Bounds&,
                                const std::shared_ptr<engine::ComputeBuffer>&, engine::ShadowCastingMode mode,
                                bool, int) override {
        shadows.push_back(mode);
    }
    size_t limit = 128u << 20;
    std::vector<std::shared_ptr<FakeBuffer>> created;
    std::vector<int> dispatches;
    std::vector<engine::ShadowCastingMode> shadows;
    engine::ShaderProperties lastProperties;
};

class GrassSetup : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeDevice>();
        // Taken before the move, which leaves owned null.
        device = owned.get();
        engine::GpuDevice::Install(app, std::move(owned));
        // Without this preference the renderer does not initialize, as SetUpGuards checks.
        LocalPreferences::Set(LocalPreferences::GRASS_KEY, true);
        engine::GameObject& cam = app.CreateGameObject("camera");
        cam.SetTag(engine::Camera::kMainCameraTag);
        cam.transform().SetPosition({0, 1, -10});
        camera = &cam.AddComponent<engine::Camera>();
        settings = std::make_shared<SO_GrassSettings>();
        settings->shaderToUse = std::make_shared<engine::ComputeShader>();
        settings->materialToUse = std::make_shared<engine::ProceduralMaterial>();
    }

    GrassComputeScript& AddGrass(int points) {
        engine::GameObject& object = app.CreateGameObject("grass");
        // Kept inactive until the settings and points are in place, because activation is what
        // triggers the set-up. Points form rows of 100, 0.1 apart: x runs from -5 to 4.9 and each
        // further row adds 0.1 to z.
        object.SetActive(false);
        auto& grass = object.AddComponent<GrassComputeScript>();
        grass.currentPresets = settings;
        for (int i = 0; i < points; ++i)
            grass.grassData.push_back(
                {{static_cast<float>(i % 100) * 0.1f - 5, 0, static_cast<float>(i / 100) * 0.1f},
                 {0, 1, 0},
                 {1, 1},
                 {0, 1, 0}});
        object.SetActive(true);
        return grass;
    }
    // -999 marks a value that was never sent, which keeps it distinct from a real 0.
    float Float(const char* name) const {
        const auto* v = device->lastProperties.Get(name);
        return v ? v->f : -999;
    }

    // Order matters: app needs the directory's path when built, and reverse destruction ends the
    // scope first, then the app, then the directory.
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "grass", .dataDir = dir.path()}};
    engine::App::Scope scope{app};
    FakeDevice* device = nullptr;
    engine::Camera* camera = nullptr;
    std::shared_ptr<SO_GrassSettings> settings;
};

}  // namespace

TEST(GrassSizing, DispatchGroupsAndDrawBufferCapacity) {
    // The count is visible / group + 1, so an exact multiple gets one group more: 64 / 64 + 1 = 2.
    // Nothing visible or a group size of 0 gives 0, which also avoids dividing by zero.
    struct Dispatch {
        size_t visible;
        uint32_t group;
        int32_t groups;
    } dispatches[] = {{0, 64, 0}, {10, 64, 1}, {63, 64, 1}, {64, 64, 2}, {130, 64, 3}, {5, 0, 0}};
    for (const auto& d : dispatches)
        EXPECT_EQ(GrassComputeScript::DispatchSize(d.visible, d.group), d.groups)
            << d.visible << " / " << d.group;
    // The 210,000,000-byte default does not fit 128 MiB: it is lowered to what fits.
    EXPECT_EQ(GrassComputeScript::DrawBufferCapacity(2'500'000, 128u << 20), (128 << 20) / 84);
    // One element takes 84 bytes, so 128 MiB holds 1,597,830 of them, while 1 GiB has room for the
    // full request and leaves it unchanged.
    EXPECT_EQ(GrassComputeScript::DrawBufferCapacity(2'500'000, 1u << 30), 2'500'000);
    EXPECT_EQ(GrassComputeScript::DrawBufferCapacity(100, 0), 0);
}

TEST_F(GrassSetup, SetUpGuards) {
    LocalPreferences::Set(LocalPreferences::GRASS_KEY, false);
    EXPECT_FALSE(AddGrass(10).m_Initialized) << "the grass setting is off";
    // Back on, so the next refusal can only come from having no points.
    LocalPreferences::Set(LocalPreferences::GRASS_KEY, true);
    GrassComputeScript& none = AddGrass(0);
    EXPECT_FALSE(none.m_Initialized);
    engine::LogCapture log(app.log());
    settings->materialToUse = nullptr;
    GrassComputeScript& missing = AddGrass(10);
    EXPECT_FALSE(missing.m_Initialized);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Missing Compute Shader/Material in grass Settings"));
    // Covers all three attempts: each guard stops the set-up before a buffer is requested.
    EXPECT_TRUE(device->created.empty());
}

TEST_F(GrassSetup, BuffersBoundsAndValuesOfAFullSetUp) {
    settings->bladeCurveAmount = -1;
    GrassComputeScript& grass = AddGrass(250);
    ASSERT_TRUE(grass.m_Initialized);
    ASSERT_EQ(device->created.size(), 4u);
    EXPECT_EQ(device->created[0]->count(), 250);
    // Eleven values of 4 bytes per point, as AddGrass fills them: 3 + 3 + 2 + 3.
    EXPECT_EQ(device->created[0]->stride(), 44);
    EXPECT_EQ(device->created[1]->type(), ComputeBufferType::Append);
    EXPECT_EQ(device->created[1]->count(), (128 << 20) / 84);
    EXPECT_EQ(device->created[2]->count() * device->created[2]->stride(), 20);
    EXPECT_EQ(device->created[3]->stride(), 4);
    // A 1 x 1 x 1 box on the first point, grown over the rest.
    EXPECT_EQ(grass.bounds.min(), Vector3(-5.5f, -0.5f, -0.5f));
    // The first point's box ends at x = -4.5 and is stretched to the last column at 4.9. In z the
    // third row lies at 0.2, still inside the box, so 0.5 stands.
    EXPECT_NEAR(grass.bounds.max().x, 4.9f, 1e-4f);
    EXPECT_NEAR(grass.bounds.max().z, 0.5f, 1e-4f);
    app.Step(0.016f);
    EXPECT_EQ(device->dispatches, std::vector<int>{250 / 64 + 1});
    EXPECT_EQ(Float("_BladeCurve"), 0) << "a negative curve is sent as 0";
    EXPECT_EQ(Float("_MaxFadeDist"), 125);
    EXPECT_EQ(device->lastProperties.Get("_PositionsMoving"), nullptr) << "no interactor: never set";
    EXPECT_EQ(device->lastProperties.Get("_InteractorsLength"), nullptr);
}

TEST_F(GrassSetup, FastModeOverTwoHundredThousandPointsFadesBetween40And50) {
    settings->minFadeDistance = 5;
    settings->maxDrawDistance = 500;
    GrassComputeScript& grass = AddGrass(250'000);
    grass.ResetFaster();
    app.Step(0.016f);
    // All points stay listed although the rows reach z = 249.9, far beyond the fade end of 50: the
    // fade distance does not shorten the list.
    EXPECT_EQ(grass.grassVisibleIDList.size(), 250'000u);
    EXPECT_EQ(Float("_MinFadeDist"), 40);
    EXPECT_EQ(Float("_MaxFadeDist"), 50);
}

TEST_F(GrassSetup, VisibilityRefreshesOnlyWhenTheCameraMovesOrTheGrassIsSetUpAgain) {
    GrassComputeScript& grass = AddGrass(100);
    app.Step(0.016f);
    FakeBuffer& visible = *device->created[3];
    const int afterFirst = visible.uploads;
    // Without a first upload, the equality check below would pass on a renderer that never
    // uploads.
    ASSERT_GT(afterFirst, 0);
    app.Step(0.016f);
    camera->transform().SetEulerAngles({0, 0.01f, 0});  // dot product still above 0.999999
    app.Step(0.016f);
    EXPECT_EQ(visible.uploads, afterFirst) << "a still camera keeps the visible list";
    // Five degrees is enough on either measure: the cosine is about 0.9962 for the angle and
    // 0.9990 for its half, both below 0.999999.
    camera->transform().SetEulerAngles({0, 5, 0});
    app.Step(0.016f);
    EXPECT_GT(visible.uploads, afterFirst);

    // Switched off and on with the camera still: the new buffers are filled and the tree is new.
    grass.gameObject().SetActive(false);
    EXPECT_FALSE(grass.m_Initialized);
    grass.gameObject().SetActive(true);
    app.Step(0.016f);
    // The visible list is the last buffer of a set-up, so back() finds the new one without
    // counting.
    FakeBuffer& rebuilt = *device->created.back();
    EXPECT_NE(&rebuilt, &visible);
    EXPECT_GT(rebuilt.uploads, 0);
    EXPECT_EQ(grass.grassVisibleIDList.size(), 100u);
}

TEST_F(GrassSetup, ShadowSwitchAndInteractorsReachTheNextFrame) {
    engine::GameObject& body = app.CreateGameObject("player");
    body.transform().SetPosition({1, 2, 3});
    body.AddComponent<ShaderInteractor>().radius = 2;
    AddGrass(10);
    app.Step(0.016f);
    // The renderer shares this settings object and reads it again while drawing, so no new set-up
    // is needed.
    settings->castShadow = true;
    app.Step(0.016f);
    EXPECT_EQ(device->shadows, (std::vector{engine::ShadowCastingMode::Off, engine::ShadowCastingMode::On}));
    // Points into lastProperties, which the next dispatch overwrites, so it is read before another
    // Step.
    const auto* moving = device->lastProperties.Get("_PositionsMoving");
    ASSERT_NE(moving, nullptr);
    ASSERT_EQ(moving->array.size(), 1u);
    // The interactor's radius travels in the w component.
    EXPECT_EQ(moving->array[0].w, 2);
    EXPECT_EQ(Float("_InteractorsLength"), 1);
    app.Destroy(body);
    app.Step(0.016f);
    app.Step(0.016f);
    // The length must be sent as 0, not merely left out: a missing value would read as -999.
    EXPECT_EQ(Float("_InteractorsLength"), 0) << "a destroyed interactor is left out";
}
