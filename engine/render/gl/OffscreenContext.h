#pragma once

namespace engine::gl {

// An EGL surfaceless OpenGL 4.5 core context with a framebuffer of its own, for drawing without a
// display (tests, CI, benchmarks); Mesa's software rasteriser serves when there is no GPU.
class OffscreenContext {
public:
    OffscreenContext() = default;
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Creates the context and a width x height RGBA8 colour + depth framebuffer, and makes it
    // current. False (with the reason in error()) when EGL or GL 4.5 core is not available.
    [[nodiscard]] bool Create(int width, int height);
    // Makes the context current on this thread and binds its framebuffer.
    void MakeCurrent();
    const char* error() const { return error_; }

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
    const char* error_ = "";
};

}  // namespace engine::gl
