/*
 * Gives render tests an App whose frames are drawn into an offscreen GL framebuffer and read back
 * as bytes. SetUp makes the context, sets the screen size and starts the renderer; a test then
 * builds its scene, calls Render and looks at single pixels with At. The pixels are a copy of the
 * last frame, so after a change to the scene Render must run again before At shows it.
 * RenderFixture adds scene helpers on top, at 96 x 64.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/OffscreenContext.h"
#include "tests/support/TempDir.h"

namespace rendertest {

struct Rgba {
    int r, g, b, a;
};

// An App drawn offscreen (EGL, software rasteriser) into a Width x Height framebuffer, its screen
// (the UI's canvas) ScreenScale times that size. Pixels are addressed from the top-left corner.
template <int Width, int Height, int ScreenScale = 1>
class OffscreenFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;
    static constexpr int kScale = ScreenScale;

    void SetUp() override {
        // The renderer's GL calls need a current context, so the context is created first.
        ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.error();
        app.screen().width = kWidth * kScale;
        app.screen().height = kHeight * kScale;
        renderer = std::make_unique<engine::gl::GlRenderer>(app);
        ASSERT_TRUE(renderer->Initialize());
    }
    // The renderer goes while the context it drew with still exists.
    void TearDown() override { renderer.reset(); }

    void Render() {
        renderer->RenderFrame(kWidth, kHeight);
        pixels = renderer->ReadPixels(kWidth, kHeight);
    }

    // Needs an earlier Render and a point inside the frame. Each pixel takes 4 bytes: at width 96,
    // At(2, 1) starts at byte (96 + 2) x 4 = 392.
    Rgba At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    testsupport::TempDir dir;
    // Members are built in the order declared: app reads dir.path() and scope takes app, so dir
    // must stay above both.
    engine::App app{engine::AppOptions{.name = "render", .dataDir = dir.path()}};
    engine::App::Scope scope{app};
    engine::gl::OffscreenContext context;
    std::unique_ptr<engine::gl::GlRenderer> renderer;
    std::vector<uint8_t> pixels;
};

// A small offscreen App with helpers that build a scene.
class RenderFixture : public OffscreenFixture<96, 64> {
protected:
    engine::Camera& AddCamera(engine::Vector3 position, engine::Vector3 lookAt) {
        engine::GameObject& object = app.CreateGameObject("camera");
        object.transform().SetPosition(position);
        object.transform().SetForward(lookAt - position);
        engine::Camera& camera = object.AddComponent<engine::Camera>();
        camera.backgroundColor = engine::Color::black();
        return camera;
    }

    engine::MeshRenderer& AddShape(engine::PrimitiveType type, engine::Vector3 position, engine::Color color,
                                   engine::Vector3 scale = engine::Vector3::one()) {
        engine::GameObject& object = app.CreateGameObject("shape");
        object.transform().SetPosition(position);
        object.transform().SetLocalScale(scale);
        auto& shape = object.AddComponent<engine::MeshRenderer>();
        shape.mesh = engine::Meshes::Of(app).Get(type);
        // The shape gets one material here, which tests change afterwards through materials[0].
        shape.materials.emplace_back().SetColor(color);
        return shape;
    }

    engine::Light& AddSun(engine::Vector3 direction) {
        engine::GameObject& object = app.CreateGameObject("sun");
        object.transform().SetForward(direction);
        return object.AddComponent<engine::Light>();
    }
};

}  // namespace rendertest
