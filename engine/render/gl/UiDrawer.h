#pragma once

#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/render/gl/FontAtlas.h"

namespace engine {
class App;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace engine::gl {

class GpuCache;

// Draws the UI model over the scene: every root element's tree in hierarchy order, laid out at the
// screen's size (canvas pixels) and scaled to the framebuffer. Images and raw images are quads of
// their colour (their texture when one is registered under their name), images cut by their fill
// amount; labels are glyph quads from the font atlas, styled by their rich-text tags; a scroll
// view's viewport clips what lies below it; canvas groups multiply the alpha of their tree.
// Consecutive quads with the same texture and clip are one draw call.
class UiDrawer {
public:
    UiDrawer() = default;
    ~UiDrawer();
    UiDrawer(const UiDrawer&) = delete;
    UiDrawer& operator=(const UiDrawer&) = delete;

    bool Initialize(std::string& error);
    int Draw(App& app, GpuCache& cache, unsigned framebuffer, int width, int height);

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
    };
    struct Batch {
        unsigned texture;
        Rect clip;  // canvas pixels; width < 0: no clip
        int first, count;
    };
    struct Glyph {
        Vector2 min, max;  // element-local
        float u0, v0, u1, v1;
        Color color;
        float slant;  // italics: x shift per unit of height above the baseline
        float baseline;
    };
    // How the rich-text tags style a run.
    struct RunStyle {
        Color color;
        float scale;  // font pixels to canvas pixels
        bool bold, italic, underline;
    };

    void Visit(GameObject& object, float alpha, Rect clip, const RectTransform* maskBelow);
    // A quad of the element's local rectangle; `slantBottom` and `slantTop` shift its bottom and top
    // edges sideways (italic glyphs).
    void AddQuad(const RectTransform& element, Rect local, Rect uv, Color color, unsigned texture,
                 const Rect& clip, float slantBottom = 0, float slantTop = 0);
    void AddText(const Text& text, const RectTransform& element, float alpha, const Rect& clip);
    void LayOutLines(const Text& text, float width);

    App* app_ = nullptr;
    GpuCache* cache_ = nullptr;
    unsigned program_ = 0, vertexArray_ = 0, vertexBuffer_ = 0, whiteTexture_ = 0;
    size_t vertexCapacity_ = 0;
    FontAtlas font_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<Glyph> glyphs_;     // the label being laid out, before alignment
    std::vector<size_t> lineEnds_;  // glyph index where each line ends
    std::vector<float> lineWidths_;
};

}  // namespace engine::gl
