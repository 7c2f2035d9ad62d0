#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class App;
}

namespace engine::gl {

class GlRendererImpl;

// Draws an App's render model (its scene's cameras, renderers, lights, particles) and then its UI
// model with OpenGL 4.5 core. One renderer per App and GL context; it owns every GL object it makes
// and deletes them in its destructor, which needs the same context current.
class GlRenderer {
public:
    explicit GlRenderer(engine::App& app);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current OpenGL 4.5 core context (an SDL window's or an OffscreenContext).
    // False when the context lacks what the renderer needs; the reason goes to the App's log.
    [[nodiscard]] bool Initialize();
    // Draws the App's active scene (its cameras by depth) and then its UI into the current
    // framebuffer of the given size in pixels.
    void RenderFrame(int width, int height);
    // The last frame's pixels, RGBA8, top row first.
    std::vector<uint8_t> ReadPixels(int width, int height) const;
    // Draw calls issued by the last RenderFrame (for benchmarks and tests).
    int lastDrawCalls() const;

private:
    std::unique_ptr<GlRendererImpl> impl_;
};

// Writes RGBA8 pixels (top row first) as a PNG file.
[[nodiscard]] bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace engine::gl
