/*
 * Builds tiny scenes in a 96 x 64 frame, draws them with GlRenderer and checks chosen pixels,
 * visibility flags and draw-call counts. Each test starts with a fresh App from the fixture, adds
 * cameras and objects and calls Render, often again after changing a setting so that the new frame
 * shows its effect. Many materials are unlit, which keeps their colours at exact values such as
 * 255 without a light. Render settings and features are reached through the App, so a change to
 * them lasts through the later frames of that test.
 */
#include <algorithm>

#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderFeature.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"
#include "tests/render/RenderFixture.h"

namespace rendertest {
namespace {

using engine::Color;
using engine::PrimitiveType;
using engine::Vector3;

using SceneRender = RenderFixture;

TEST_F(SceneRender, LitCubeInFrontOfPerspectiveCameraShowsItsFacesShadedByTheSun) {
    AddCamera({2, 2, -3}, {0, 0, 0});
    AddShape(PrimitiveType::Cube, {0, 0, 0}, Color::red());
    // The light comes from above, from -z and a little from +x. The top, -z and +x faces get it in
    // the ratio 1 : 0.5 : 0.3, so the three faces the camera sees are all lit and no two alike.
    AddSun({-0.3f, -1, 0.5f});
    Render();
    EXPECT_EQ(At(1, 1).r, 0) << "background";
    // Three faces show; the sun lights them unequally, and none is left at the ambient alone.
    const Rgba top = At(kWidth / 2, kHeight / 2 - 8), left = At(kWidth / 2 - 6, kHeight / 2 + 6),
               right = At(kWidth / 2 + 6, kHeight / 2 + 6);
    for (const Rgba& face : {top, left, right}) {
        EXPECT_GT(face.r, 60);
        EXPECT_LT(face.g, 10);
    }
    EXPECT_NE(top.r, left.r);
    EXPECT_NE(left.r, right.r);
}

TEST_F(SceneRender, PerspectiveShrinksWithDistanceAndOrthographicDoesNot) {
    struct Case {
        bool orthographic;
        float distance;
        bool coversQuarterHeight;  // a pixel a quarter of the height above the centre is the cube's
    };
    engine::Camera& camera = AddCamera({0, 0, -3}, {0, 0, 0});
    camera.orthographicSize = 0.6f;  // the unit cube spans 5/6 of the view's height
    AddShape(PrimitiveType::Cube, {0, 0, 0}, Color::green()).materials[0].unlit = true;
    for (const Case& c :
         {Case{false, 1.5f, true}, Case{false, 12, false}, Case{true, 1.5f, true}, Case{true, 12, true}}) {
        SCOPED_TRACE(testing::Message() << "orthographic " << c.orthographic << " distance " << c.distance);
        camera.orthographic = c.orthographic;
        camera.transform().SetPosition({0, 0, -c.distance});
        Render();
        EXPECT_EQ(At(kWidth / 2, kHeight / 2).g, 255);
        // Row 16 is half way from the centre to the top edge. In the orthographic view that is 0.3
        // units up, inside the cube's half height of 0.5 at both distances; in perspective the
        // cube at 12 has shrunk to below that row.
        EXPECT_EQ(At(kWidth / 2, kHeight / 4).g == 255, c.coversQuarterHeight);
    }
}

TEST_F(SceneRender, CullingMaskDrawsOnlyTheLayersItNames) {
    struct Case {
        uint32_t mask;
        bool left, right;
    };
    engine::Camera& camera = AddCamera({0, 0, -5}, {0, 0, 0});
    engine::MeshRenderer& left = AddShape(PrimitiveType::Cube, {-1.5f, 0, 0}, Color::red());
    engine::MeshRenderer& right = AddShape(PrimitiveType::Cube, {1.5f, 0, 0}, Color::red());
    left.materials[0].unlit = right.materials[0].unlit = true;
    // Layer n answers to bit n of the mask: 1u << 3 picks this cube, and 1u << 0 the left one,
    // which stays on the default layer.
    right.gameObject().SetLayer(3);
    for (const Case& c : {Case{0xFFFFFFFFu, true, true}, Case{1u << 0, true, false},
                          Case{1u << 3, false, true}, Case{0, false, false}}) {
        SCOPED_TRACE(c.mask);
        camera.cullingMask = c.mask;
        Render();
        EXPECT_EQ(At(kWidth / 2 - 24, kHeight / 2).r == 255, c.left);
        EXPECT_EQ(At(kWidth / 2 + 24, kHeight / 2).r == 255, c.right);
        EXPECT_EQ(left.isVisible(), c.left);
        EXPECT_EQ(right.isVisible(), c.right);
    }
}

TEST_F(SceneRender, OnlyRenderersInsideTheViewCountAsVisibleAndAreDrawn) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    engine::MeshRenderer& cube = AddShape(PrimitiveType::Cube, {0, 0, 0}, Color::red());
    struct Case {
        Vector3 position;
        bool visible;
    };
    // The camera stands at z = -5 and looks along +z, so z = -10 is behind it and z = 2000 is too
    // far ahead. x = 30 is well off to the side, while x = 3.9 is off centre but still in view.
    for (const Case& c : {Case{{0, 0, 0}, true}, Case{{0, 0, -10}, false}, Case{{30, 0, 0}, false},
                          Case{{3.9f, 0, 0}, true}, Case{{0, 0, 2000}, false}}) {
        SCOPED_TRACE(testing::Message() << c.position.x << " " << c.position.z);
        cube.transform().SetPosition(c.position);
        Render();
        EXPECT_EQ(cube.isVisible(), c.visible);
    }
    cube.transform().SetPosition({0, 0, -10});
    Render();
    EXPECT_EQ(renderer->lastDrawCalls(), 0);
}

TEST_F(SceneRender, ShadowFallsOnThePlaneBelowACubeOnlyWhenTheLightCastsOne) {
    engine::Camera& camera = AddCamera({0, 6, -6}, {0, 0, 0});
    AddShape(PrimitiveType::Plane, {0, 0, 0}, Color::white());
    AddShape(PrimitiveType::Cube, {2, 1.5f, 0}, Color::white());
    // Along (-1, -1, 0) a point moves left by as much as it falls: the cube, x 1.5 to 2.5 and y 1
    // to 2, shadows x from -0.5 to 1.5, which takes in the plane's centre.
    engine::Light& sun = AddSun({-1, -1, 0});  // the cube's shadow lands left of it, at about x = 0.5
    struct Case {
        engine::Light::Shadows shadows;
        int resolution;
        bool cameraShadows;
        bool shadowed;
    };
    // A shadow needs all three at once: a light that casts, a resolution above 0 and a camera that
    // renders shadows. Every case sets all three, so nothing carries over from the one before.
    for (const Case& c : {Case{engine::Light::Shadows::Soft, 2048, true, true},
                          Case{engine::Light::Shadows::Hard, 512, true, true},
                          Case{engine::Light::Shadows::None, 2048, true, false},
                          Case{engine::Light::Shadows::Soft, 0, true, false},
                          Case{engine::Light::Shadows::Soft, 2048, false, false}}) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.shadows) << " " << c.resolution << " " << c.cameraShadows);
        sun.shadows = c.shadows;
        camera.renderShadows = c.cameraShadows;
        engine::RenderSettings::Of(app).shadowResolution = c.resolution;
        Render();
        // The plane's centre lies in the shadow; its near left corner does not.
        const Rgba inShadow = At(kWidth / 2, kHeight / 2), lit = At(8, kHeight - 6);
        // A difference of 25 levels fails either check, so a faint shadow can't pass as one or as
        // none.
        if (c.shadowed)
            EXPECT_LT(inShadow.r + 40, lit.r);
        else
            EXPECT_NEAR(inShadow.r, lit.r, 12);
    }
}

TEST_F(SceneRender, TransparentQuadBlendsOverTheOpaqueOneBehindItAndHidesBehindIt) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    engine::MeshRenderer& back = AddShape(PrimitiveType::Quad, {0, 0, 1}, Color::blue(), {4, 4, 1});
    engine::MeshRenderer& glass = AddShape(PrimitiveType::Quad, {0, 0, 0}, Color{1, 0, 0, 0.5f}, {2, 2, 1});
    back.materials[0].unlit = glass.materials[0].unlit = true;
    glass.materials[0].transparent = true;
    Render();
    // Half of red over all of blue gives 0.5 x 255 in each channel, about 128. The opaque quad has
    // to be in the frame first, as blending mixes with what is already there.
    const Rgba mixed = At(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(mixed.r, 128, 3);
    EXPECT_NEAR(mixed.b, 128, 3);
    EXPECT_EQ(At(kWidth / 2 + 15, kHeight / 2).b, 255) << "outside the glass";

    glass.transform().SetPosition({0, 0, 2});  // now behind the opaque quad
    Render();
    EXPECT_EQ(At(kWidth / 2, kHeight / 2).b, 255);
    EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 0);
}

TEST_F(SceneRender, RenderersOfOneMeshAreOneDrawCall) {
    AddCamera({0, 0, -12}, {0, 0, 0});
    // AddShape gives each cube its own material, so the count of 2 holds only if renderers are
    // grouped by mesh and not by material object.
    for (int i = 0; i < 10; ++i)
        AddShape(PrimitiveType::Cube, {static_cast<float>(i) - 4.5f, 0, 0}, Color::red());
    AddShape(PrimitiveType::Sphere, {0, 2, 0}, Color::green());
    Render();
    EXPECT_EQ(renderer->lastDrawCalls(), 2);  // the cubes, with their own colours, and the sphere
}

TEST_F(SceneRender, SkinnedRendererWithoutAMeshDrawsAStandInBodyAndAMeshRendererNothing) {
    AddCamera({0, 1, -6}, {0, 1, 0});
    engine::GameObject& character = app.CreateGameObject("character");
    auto& body = character.AddComponent<engine::SkinnedMeshRenderer>();
    body.materials.emplace_back().SetColor(Color::red());
    body.materials[0].unlit = true;
    engine::GameObject& prop = app.CreateGameObject("prop");
    prop.transform().SetPosition({2, 1, 0});
    auto& empty = prop.AddComponent<engine::MeshRenderer>();
    empty.materials.emplace_back().SetColor(Color::green());
    Render();
    // The body stands on the origin, 2 units tall: it fills the middle of the view (at height 1).
    EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 255);
    EXPECT_EQ(At(kWidth / 2, 2).r, 0) << "above its head";
    // The red body and the black background have no green, so a single green pixel anywhere would
    // come from the prop.
    const auto green = [this] {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(x, y).g > 0) return true;
        return false;
    };
    EXPECT_FALSE(green());
    EXPECT_TRUE(body.isVisible());
    EXPECT_FALSE(empty.isVisible());
}

TEST_F(SceneRender, RenderTextureCaptureShowsOnAQuadThatSamplesIt) {
    auto capture = engine::Texture::CreateRenderTexture(32, 32);
    engine::Camera& captureCamera = AddCamera({0, 10, -5}, {0, 10, 0});
    captureCamera.targetTexture = capture;
    captureCamera.backgroundColor = Color::green();
    // The capture camera sees just layer 5 and the main camera everything else. So the cube
    // reaches the main picture only through the texture, and the quad that shows the texture is
    // never drawn into it.
    captureCamera.cullingMask = 1u << 5;
    engine::MeshRenderer& captured = AddShape(PrimitiveType::Cube, {0, 10, 0}, Color::red());
    captured.gameObject().SetLayer(5);
    captured.materials[0].unlit = true;

    engine::Camera& main = AddCamera({0, 0, -5}, {0, 0, 0});
    main.cullingMask = ~(1u << 5);
    engine::MeshRenderer& screen = AddShape(PrimitiveType::Quad, {0, 0, 0}, Color::white(), {3, 3, 1});
    screen.materials[0].unlit = true;
    screen.materials[0].mainTexture = capture;
    Render();
    const Rgba centre = At(kWidth / 2, kHeight / 2), edge = At(kWidth / 2 + 13, kHeight / 2);
    EXPECT_GT(centre.r, 240);  // the captured cube
    EXPECT_LT(centre.g, 15);
    EXPECT_GT(edge.g, 240);  // the capture's background
    EXPECT_LT(edge.r, 15);

    // The same capture shared as a global texture reaches a material that names it.
    engine::RenderSettings::Of(app).SetGlobalTexture("_GroundCapture", capture);
    // With the direct texture gone, the red at the centre can come only from the lookup by name.
    screen.materials[0].mainTexture = nullptr;
    screen.materials[0].globalTexture = "_GroundCapture";
    Render();
    EXPECT_GT(At(kWidth / 2, kHeight / 2).r, 240);
}

TEST_F(SceneRender, OutlineRingsTheBodyOutsideItsSilhouetteWhileTheFeatureIsOn) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    engine::MeshRenderer& cube = AddShape(PrimitiveType::Cube, {0, 0, 0}, Color::red());
    cube.materials[0].unlit = true;
    auto& outline = cube.gameObject().AddComponent<engine::Outline>();
    outline.color = Color::green();
    outline.width = 4;
    // Find the body's right edge along the middle row.
    Render();
    // The scan stops at the first pixel right of the centre that isn't full red. If the row is red
    // to the end it stops at kWidth, and the ASSERT below ends the test.
    int edge = kWidth / 2;
    while (edge < kWidth && At(edge, kHeight / 2).r == 255) ++edge;
    ASSERT_LT(edge, kWidth - 4);
    EXPECT_EQ(At(edge + 1, kHeight / 2).g, 255);
    EXPECT_EQ(At(edge - 2, kHeight / 2).r, 255) << "the body keeps its colour";
    EXPECT_EQ(At(edge + 8, kHeight / 2).g, 0);

    // The Outline component stays on the cube: turning off the feature alone has to be enough to
    // drop the ring.
    engine::RenderFeatures::Of(app).Get("Outline")->SetActive(false);
    Render();
    EXPECT_EQ(At(edge + 1, kHeight / 2).g, 0);
}

TEST_F(SceneRender, PlayingParticleSystemDrawsFadingBillboards) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    auto& system = app.CreateGameObject("burst").AddComponent<engine::ParticleSystem>();
    system.main.startColor = Color::white();
    system.main.startSize = 4;     // big enough to cover the centre at once
    system.main.maxParticles = 1;  // so its own alpha shows, not an overlap of many
    system.main.duration = 1;
    Render();
    EXPECT_EQ(At(kWidth / 2, kHeight / 2).r, 0) << "not playing";
    system.Play();
    Render();
    // White over black makes the red channel read as the particle's alpha. After the two steps of
    // 0.25 s it is 0.5 into a duration of 1, and 0.5 x 255 is about 128.
    const int early = At(kWidth / 2, kHeight / 2).r;
    EXPECT_GT(early, 200);
    app.Step(0.25f);
    app.Step(0.25f);
    Render();
    const int later = At(kWidth / 2, kHeight / 2).r;
    EXPECT_NEAR(later, 128, 8);  // half way through its cycle
}

TEST_F(SceneRender, AmbientOcclusionDarkensTheFloorAtAWallWhileItsFeatureIsActive) {
    AddCamera({0, 2, -4}, {0, 0.5f, 0});
    AddShape(PrimitiveType::Plane, {0, 0, 0}, Color::white()).materials[0].unlit = true;
    // The cube spans z 0.5 to 1.5 and stands on the floor. At 0.8 it reads about 204 against the
    // floor's 255, which is how the scan below tells wall from floor.
    AddShape(PrimitiveType::Cube, {0, 1, 1}, Color{0.8f, 0.8f, 0.8f, 1}, {6, 2, 1}).materials[0].unlit = true;
    auto& features = engine::RenderFeatures::Of(app);
    Render();
    // The wall's foot: the first floor row below the wall, found from the middle column upwards.
    int foot = kHeight - 1;
    while (foot > 0 && At(kWidth / 2, foot).r == 255) --foot;
    // The scan ends on the lowest wall row, so foot + 2 is the second row of floor: near enough to
    // the wall to be darkened, but clear of the edge itself.
    const int floorRow = foot + 2, openRow = kHeight - 2;
    ASSERT_EQ(At(kWidth / 2, floorRow).r, 255);
    struct Case {
        const char* active;  // the one active feature, or null for none
        bool darker;
    };
    for (const Case& c :
         {Case{nullptr, false}, Case{"SSAO Low", true}, Case{"SSAO Medium", true}, Case{"SSAO High", true}}) {
        SCOPED_TRACE(c.active ? c.active : "none");
        // Each pass sets all three features, so just the named one is on. The null test comes
        // first because a std::string can't be compared with a null pointer.
        for (const char* name : {"SSAO Low", "SSAO Medium", "SSAO High"})
            features.Get(name)->SetActive(c.active && std::string(name) == c.active);
        Render();
        EXPECT_EQ(At(kWidth / 2, floorRow).r < 235, c.darker);
        EXPECT_EQ(At(kWidth / 2, openRow).r, 255) << "open floor stays lit";
    }
}

TEST_F(SceneRender, FogBlendsFarSurfacesTowardsItsColour) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    // A black unlit wall adds no light of its own, so the pixel reads as the fog's share: (10 - 0)
    // / (20 - 0) = 0.5, about 128.
    engine::MeshRenderer& wall = AddShape(PrimitiveType::Quad, {0, 0, 5}, Color::black(), {20, 20, 1});
    wall.materials[0].unlit = true;
    auto& settings = engine::RenderSettings::Of(app);
    settings.fog = true;
    settings.fogColor = Color::white();
    settings.fogStartDistance = 0;
    settings.fogEndDistance = 20;  // the wall at 10 is half way
    Render();
    EXPECT_NEAR(At(kWidth / 2, kHeight / 2).r, 128, 8);
}

}  // namespace
}  // namespace rendertest
