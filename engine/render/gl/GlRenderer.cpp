/*
 * Runs a frame in two steps, first the scene's cameras and then the UI on top, both into the
 * framebuffer that is bound when the frame starts. The two drawers share one cache of uploaded
 * meshes and textures, and their draw calls add up to the frame's count. Initialize has to succeed
 * first; until then a frame draws nothing. Reading pixels back flips them to top row first.
 */
#include "engine/render/gl/GlRenderer.h"

#include <epoxy/gl.h>

#include <string>

#include "engine/App.h"
#include "engine/log/Log.h"
#include "engine/render/gl/GpuCache.h"
#include "engine/render/gl/SceneDrawer.h"
#include "engine/render/gl/UiDrawer.h"

namespace engine::gl {

class GlRendererImpl {
public:
    explicit GlRendererImpl(App& app) : app(app) {}
    App& app;
    GpuCache cache;
    SceneDrawer scene;
    UiDrawer ui;
    bool ready = false;
    int drawCalls = 0;
};

GlRenderer::GlRenderer(App& app) : impl_(std::make_unique<GlRendererImpl>(app)) {}

// Defined here because the unique_ptr needs the complete implementation type to delete it.
GlRenderer::~GlRenderer() = default;

bool GlRenderer::Initialize() {
    // epoxy encodes the version as major * 10 + minor, so 4.5 is 45; an OpenGL ES context is
    // refused whatever its number.
    if (epoxy_gl_version() < 45 || epoxy_is_desktop_gl() == 0) {
        impl_->app.log().Error("renderer: needs OpenGL 4.5 core, the context offers " +
                               std::to_string(epoxy_gl_version()));
        return false;
    }
    std::string error;
    if (!impl_->scene.Initialize(error) || !impl_->ui.Initialize(error)) {
        impl_->app.log().Error("renderer: " + error);
        return false;
    }
    impl_->ready = true;
    return true;
}

void GlRenderer::RenderFrame(int width, int height) {
    // Reset before the early return, so a skipped frame reports 0 draw calls.
    impl_->drawCalls = 0;
    if (!impl_->ready || width <= 0 || height <= 0) return;
    GLint framebuffer = 0;
    // Remembered because cameras bind shadow and texture framebuffers along the way.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    const auto target = static_cast<unsigned>(framebuffer);
    // Cameras clear what they draw over; a frame without one (a screen of UI alone) starts black.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    // glClear obeys the write masks, so a mask left off by earlier drawing would keep old depth or
    // stencil values.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    impl_->drawCalls += impl_->scene.Draw(impl_->app, impl_->cache, target, width, height);
    impl_->drawCalls += impl_->ui.Draw(impl_->app, impl_->cache, target, width, height);
}

std::vector<uint8_t> GlRenderer::ReadPixels(int width, int height) const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (pixels.empty()) return pixels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom row first; callers and PNG files want the top row first.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in: with 5 rows, 0 trades with 4 and 1 with 3, while row 2
    // stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = pixels.data() + static_cast<size_t>(y) * row;
        uint8_t* bottom = pixels.data() + static_cast<size_t>(height - 1 - y) * row;
        std::copy(top, top + row, swap.data());
        std::copy(bottom, bottom + row, top);
        std::copy(swap.data(), swap.data() + row, bottom);
    }
    return pixels;
}

int GlRenderer::lastDrawCalls() const {
    return impl_->drawCalls;
}

}  // namespace engine::gl
