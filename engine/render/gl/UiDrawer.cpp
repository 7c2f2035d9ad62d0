/*
 * Turns the UI tree into textured triangles and draws them with one shader. Draw walks the scenes
 * through Visit, which hands alpha and clip rectangle down the tree and sends images and text to
 * AddQuad; AddQuad fills the shared vertices_ and batches_. Text first goes through LayOutLines,
 * which leaves its result in glyphs_ and lineEnds_ for AddText to read before the next label
 * overwrites them. Once the walk is over, Draw uploads the vertices and issues the batches in
 * order, so whatever is visited later is painted on top. Initialize has to succeed before the
 * first Draw.
 */
#include "engine/render/gl/UiDrawer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GpuCache.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace engine::gl {
namespace {

// Maps canvas units to clip space with the origin at the bottom left: on a canvas 1920 wide, x =
// 960 becomes 960 / 1920 * 2 - 1 = 0, the middle.
constexpr const char* kUiVertex = R"(#version 450 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uCanvasSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uCanvasSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Colour is not premultiplied by alpha here, which is why Draw blends with GL_SRC_ALPHA. A white
// texture leaves just the vertex colour.
constexpr const char* kUiFragment = R"(#version 450 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// A negative width means "no clip". Zero width is a real clip that shows nothing, so the two must
// stay distinct.
constexpr Rect kNoClip{0, 0, -1, -1};
constexpr float kPixelSizeF = static_cast<float>(FontAtlas::kPixelSize);

bool HasClip(const Rect& clip) {
    return clip.width >= 0;
}

// Clamping to 0 keeps disjoint rectangles from yielding a negative width, which HasClip would read
// as unclipped. Example: {0, 0, 100, 100} with {60, 20, 100, 50} gives {60, 20, 40, 50}.
Rect Intersect(const Rect& clip, const Rect& with) {
    if (!HasClip(clip)) return with;
    const float x0 = std::max(clip.xMin(), with.xMin()), y0 = std::max(clip.yMin(), with.yMin());
    const float x1 = std::min(clip.xMax(), with.xMax()), y1 = std::min(clip.yMax(), with.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool SameClip(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Decodes one UTF-8 code point at text[i], advancing i; malformed bytes read as '?'.
uint32_t NextCodePoint(std::string_view text, size_t& i) {
    // The caller must ensure i < text.size(), as the lead byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // The shift leaves the lead byte's payload bits: 5, 4 or 3 of them for 1, 2 or 3 continuation
    // bytes. Example: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    uint32_t code = lead & (0x3Fu >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call decodes it as a lead of its own and
        // a truncated sequence cannot swallow the character after it.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return '?';
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3Fu);
    }
    return code;
}

// Where a label's alignment puts its lines: horizontal 0 left, 0.5 centre, 1 right; vertical 1 top.
void AlignmentFractions(TextAlignment alignment, float& horizontal, float& vertical) {
    // Relies on the enum running left to right, then top to bottom in rows of three: index 5 gives
    // horizontal 2 * 0.5 = 1 and vertical 1 - 1 * 0.5 = 0.5, right and middle.
    const auto index = static_cast<int>(alignment);
    horizontal = static_cast<float>(index % 3) * 0.5f;
    vertical = 1 - static_cast<float>(index / 3) * 0.5f;
}

}  // namespace

// GL ignores the name 0 in these calls, so objects never created need no test. The context that
// owns the names must be current.
UiDrawer::~UiDrawer() {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteTextures(1, &whiteTexture_);
}

bool UiDrawer::Initialize(std::string& error) {
    if (!font_.Load(PARTYGAME_FONT_FILE, PARTYGAME_BOLD_FONT_FILE, error)) return false;
    program_ = CompileProgram(kUiVertex, kUiFragment, error);
    if (!program_) return false;
    glProgramUniform1i(program_, glGetUniformLocation(program_, "uTexture"), 0);
    glCreateVertexArrays(1, &vertexArray_);
    // Each entry is location, component count and byte offset, and must match both the shader's
    // inputs and the order in which AddQuad fills a Vertex: position, uv, colour. The vertex
    // buffer itself is attached in Draw, once its size is known.
    DefineFloatAttributes(vertexArray_, 0, {{0, 2, 0}, {1, 2, 8}, {2, 4, 16}});
    whiteTexture_ = CreateSolidTexture({255, 255, 255, 255});
    return true;
}

int UiDrawer::Draw(App& app, GpuCache& cache, unsigned framebuffer, int width, int height) {
    // Visit's texture lookup reads these two pointers, so they have to be set before the walk.
    app_ = &app;
    cache_ = &cache;
    vertices_.clear();
    batches_.clear();
    // The persistent scene's UI (overlays kept across scene loads) draws over the active scene's.
    for (Scene* scene : {&app.activeScene(), &app.persistentScene()})
        for (Transform* root : scene->roots()) Visit(root->gameObject(), 1, kNoClip, nullptr);
    if (batches_.empty()) return 0;

    const size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > vertexCapacity_) {
        // Growing at least twofold keeps reallocations rare: with 1000 bytes held and 1200 needed,
        // 2000 are allocated. The new buffer has a new name, so the vertex array must be pointed
        // at it again.
        vertexCapacity_ = std::max(bytes, vertexCapacity_ * 2);
        if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
        glCreateBuffers(1, &vertexBuffer_);
        glNamedBufferData(vertexBuffer_, static_cast<GLsizeiptr>(vertexCapacity_), nullptr, GL_STREAM_DRAW);
        glVertexArrayVertexBuffer(vertexArray_, 0, vertexBuffer_, 0, sizeof(Vertex));
    }
    glNamedBufferSubData(vertexBuffer_, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());

    const Screen& screen = app.screen();
    // Layout is in screen units, which may differ from the framebuffer's pixels. The shader scales
    // vertices itself, but glScissor takes pixels: a 1920-wide canvas on 960 pixels gives a factor
    // of 0.5, so a clip at x = 100 starts at pixel 50.
    const float canvasWidth = static_cast<float>(screen.width > 0 ? screen.width : width);
    const float canvasHeight = static_cast<float>(screen.height > 0 ? screen.height : height);
    const float toPixelsX = static_cast<float>(width) / canvasWidth;
    const float toPixelsY = static_cast<float>(height) / canvasHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so that the target keeps its coverage: alpha 0.5 over an
    // opaque pixel gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glProgramUniform2f(program_, glGetUniformLocation(program_, "uCanvasSize"), canvasWidth, canvasHeight);
    glBindVertexArray(vertexArray_);
    int drawCalls = 0;
    for (const Batch& batch : batches_) {
        if (HasClip(batch.clip)) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(batch.clip.x * toPixelsX),
                      static_cast<GLint>(batch.clip.y * toPixelsY),
                      static_cast<GLsizei>(batch.clip.width * toPixelsX + 0.5f),
                      static_cast<GLsizei>(batch.clip.height * toPixelsY + 0.5f));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTextureUnit(0, batch.texture);
        glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
        ++drawCalls;
    }
    // Scissor and depth mask also limit glClear, so leaving them set would spoil a later clear of
    // the target.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return drawCalls;
}

// Alpha, clip and mask are passed by value, so a change reaches the object's descendants but not
// its siblings. An inactive object ends the walk for its whole subtree.
void UiDrawer::Visit(GameObject& object, float alpha, Rect clip, const RectTransform* maskBelow) {
    if (!object.activeInHierarchy()) return;
    if (const auto* group = object.GetComponent<CanvasGroup>(); group && group->isActiveAndEnabled())
        alpha *= group->alpha;
    if (const auto* element = object.GetComponent<RectTransform>()) {
        // The scroll view only names the element that clips; the clip starts when the walk reaches
        // it. Children of the scroll view outside its viewport, such as scroll bars, therefore
        // stay unclipped. Without a viewport the element itself clips, which is why this comes
        // before the comparison below.
        if (const auto* scroll = object.GetComponent<ScrollRect>(); scroll && scroll->isActiveAndEnabled())
            maskBelow = scroll->viewport ? &*scroll->viewport : element;
        if (element == maskBelow) clip = Intersect(clip, element->GetWorldRect());
        // An empty or unknown name falls back to white, so the element shows as a plain rectangle
        // in its own colour.
        const auto textureFor = [this](const std::string& name) {
            if (name.empty()) return whiteTexture_;
            const std::shared_ptr<Texture>& texture = Textures::Of(*app_).Find(name);
            return texture ? cache_->TextureFor(texture).texture : whiteTexture_;
        };
        if (const auto* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled()) {
            Rect local = element->rect();
            Rect uv{0, 0, 1, 1};
            // Quad and uv shrink together, which cuts the picture off at the right instead of
            // squeezing it: a fill of 0.25 on a 200-wide image draws 50 units showing u from 0 to
            // 0.25.
            local.width *= image->fillAmount();
            uv.width *= image->fillAmount();
            Color color = image->color;
            color.a *= alpha;
            AddQuad(*element, local, uv, color, textureFor(image->sprite), clip);
        }
        if (const auto* raw = object.GetComponent<RawImage>(); raw && raw->isActiveAndEnabled()) {
            Color color = raw->color;
            color.a *= alpha;
            AddQuad(*element, element->rect(), raw->uvRect, color, textureFor(raw->texture), clip);
        }
        if (const auto* text = object.GetComponent<Text>();
            text && text->isActiveAndEnabled() && !text->text.empty())
            AddText(*text, *element, alpha, clip);
    }
    // Children come after the parent's own quads and so cover them.
    for (Transform* child : object.transform().children()) Visit(child->gameObject(), alpha, clip, maskBelow);
}

void UiDrawer::AddQuad(const RectTransform& element, Rect local, Rect uv, Color color, unsigned texture,
                       const Rect& clip, float slantBottom, float slantTop) {
    // Only zero sizes are dropped here.
    if (color.a <= 0 || local.width == 0 || local.height == 0) return;
    if (HasClip(clip) && (clip.width <= 0 || clip.height <= 0)) return;
    const Vector2 corners[4] = {{local.xMin() + slantBottom, local.yMin()},
                                {local.xMax() + slantBottom, local.yMin()},
                                {local.xMax() + slantTop, local.yMax()},
                                {local.xMin() + slantTop, local.yMax()}};
    const Vector2 uvs[4] = {
        {uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
    // A quad may join only the last batch, since joining an earlier one would change what covers
    // what. White, font, white thus costs three draws.
    if (batches_.empty() || batches_.back().texture != texture || !SameClip(batches_.back().clip, clip))
        batches_.push_back({texture, clip, static_cast<int>(vertices_.size()), 0});
    // Two triangles sharing the diagonal from corner 0 to corner 2. There is no index buffer, so a
    // quad takes six vertices.
    for (int index : {0, 1, 2, 0, 2, 3}) {
        const Vector2 p = element.LocalPointToScreenPoint(corners[index]);
        vertices_.push_back({p.x, p.y, uvs[index].x, uvs[index].y, color.r, color.g, color.b, color.a});
    }
    batches_.back().count += 6;
}

// Lays glyphs out with the first baseline at y = 0 and lines going down; AddText moves them into
// the box. Each lineEnds_ entry is the index one past a line's last glyph. Line height follows the
// label's font size even where a run sets another.
void UiDrawer::LayOutLines(const Text& text, float width) {
    glyphs_.clear();
    lineEnds_.clear();
    const float labelScale = text.fontSize / static_cast<float>(FontAtlas::kPixelSize);
    const float lineHeight = font_.lineHeight() * labelScale;
    float penX = 0, baseline = 0;
    // SIZE_MAX means the current line has no space to wrap at.
    size_t lastSpace = SIZE_MAX;
    auto newLine = [&]() {
        lineEnds_.push_back(glyphs_.size());
        lastSpace = SIZE_MAX;
        penX = 0;
        baseline -= lineHeight;
    };
    // Italics lean by a fifth of the height; underlines sit a tenth of the size below the baseline.
    constexpr float kSlant = 0.2f;
    // Pen, baseline and last space live outside this lambda, so a word split over several styled
    // runs continues and wraps as one.
    auto place = [&](std::string_view run, const RunStyle& style) {
        const float scale = style.scale;
        size_t i = 0;
        while (i < run.size()) {
            const uint32_t code = NextCodePoint(run, i);
            if (code == '\n') {
                newLine();
                continue;
            }
            // U+FFFC borrows the space's glyph, but `code` is unchanged, so the tests below do not
            // treat it as a place to wrap.
            const FontAtlas::Glyph& g = font_.GlyphFor(code == 0xFFFC ? ' ' : code, style.bold);
            const float advance = g.advance * scale;
            // Spaces may run past the edge without wrapping. The penX > 0 test keeps a glyph wider
            // than the box from leaving an empty line before it.
            if (code != ' ' && penX + advance > width && penX > 0) {
                // Wrap at the last space of the line, or before this glyph when the word is longer than the
                // line.
                if (lastSpace != SIZE_MAX) {
                    // What follows the space moves to the next line. Example: at width 100, with
                    // the moved part starting at 80 and the pen at 95, a glyph of advance 10
                    // overflows; the part shifts left by 80, the pen becomes 15 and the glyph
                    // lands there. Baselines move too because the italic slant is measured from
                    // them.
                    const size_t moveFrom = lastSpace + 1;
                    lineEnds_.push_back(moveFrom);
                    lastSpace = SIZE_MAX;
                    baseline -= lineHeight;
                    const float startX = moveFrom < glyphs_.size() ? glyphs_[moveFrom].min.x : penX;
                    for (size_t k = moveFrom; k < glyphs_.size(); ++k) {
                        glyphs_[k].min.x -= startX;
                        glyphs_[k].max.x -= startX;
                        glyphs_[k].min.y -= lineHeight;
                        glyphs_[k].max.y -= lineHeight;
                        glyphs_[k].baseline -= lineHeight;
                    }
                    penX -= startX;
                } else {
                    newLine();
                }
            }
            Glyph placed{{penX + g.left * scale, baseline + (g.top - g.height) * scale},
                         {penX + (g.left + g.width) * scale, baseline + g.top * scale},
                         g.u0,
                         g.v0,
                         g.u1,
                         g.v1,
                         style.color,
                         style.italic ? kSlant : 0.0f,
                         baseline};
            // Spaces stay in glyphs_ so that lastSpace can index them and their advance counts
            // towards the line's width. A negative u0 marks them as having nothing to draw.
            if (code == ' ') {
                lastSpace = glyphs_.size();
                placed.max = placed.min;  // no quad, but keeps the advance
                placed.max.x += advance;
                placed.min.x = penX;
                placed.u0 = -1;
            }
            glyphs_.push_back(placed);
            // Each glyph brings its own piece of underline, as wide as its advance so that pieces
            // meet. At size 50 it is 3 thick and starts 5 below the baseline. Using the font
            // texture's solid spot keeps it in the text's batch.
            if (style.underline) {
                const float thickness = std::max(1.0f, 0.06f * kPixelSizeF * scale);
                const float top = baseline - 0.1f * kPixelSizeF * scale;
                const float u = font_.solidU(), v = font_.solidV();
                glyphs_.push_back(
                    {{penX, top - thickness}, {penX + advance, top}, u, v, u, v, style.color, 0, baseline});
            }
            penX += advance;
        }
    };
    if (text.richText) {
        // One pointer captured, so that the run callback fits std::function's own storage.
        struct Label {
            decltype(place)* place;
            const Text* text;
        } label{&place, &text};
        // `label` points into this stack frame, so the callback must not be kept beyond this call.
        // Runs without a size or colour take the label's.
        RichText::ForEachRun(text.text, [l = &label](std::string_view run, const RichText::Style& style) {
            const float size = style.size > 0 ? style.size : l->text->fontSize;
            (*l->place)(run, RunStyle{style.hasColor ? style.color : l->text->color, size / kPixelSizeF,
                                      style.bold, style.italic, style.underline});
        });
    } else {
        place(text.text, RunStyle{text.color, labelScale, false, false, false});
    }
    // Closes the last line even when it is empty, so there is at least one line, and text ending
    // in a newline counts an extra one.
    lineEnds_.push_back(glyphs_.size());
}

void UiDrawer::AddText(const Text& text, const RectTransform& element, float alpha, const Rect& clip) {
    const Rect box = element.rect();
    LayOutLines(text, box.width);
    const float labelScale = text.fontSize / static_cast<float>(FontAtlas::kPixelSize);
    const float ascender = font_.ascender() * labelScale;
    const float lineHeight = font_.lineHeight() * labelScale;
    const float blockHeight = lineHeight * static_cast<float>(lineEnds_.size());
    float horizontal = 0, vertical = 1;
    AlignmentFractions(text.alignment, horizontal, vertical);
    // The first baseline: the block's top sits at the box's top, centre or bottom edge as aligned.
    const float blockTop = box.yMin() + blockHeight + (box.height - blockHeight) * vertical;
    // Example: in a box from 0 to 100, a 40-high block has its top at 100, 70 or 40 for vertical
    // 1, 0.5 or 0; with an ascender of 15, top alignment puts the baseline at 85.
    const float firstBaseline = blockTop - ascender;
    size_t begin = 0;
    for (size_t end : lineEnds_) {
        float lineWidth = 0;
        // A space that is the line's last entry is left out, so it does not push aligned text
        // aside: with letters ending at 30 and the space at 35, a centred line in a box of 100
        // starts at 35, not 32.5.
        for (size_t k = begin; k < end; ++k)
            if (glyphs_[k].u0 >= 0 || k + 1 < end) lineWidth = std::max(lineWidth, glyphs_[k].max.x);
        const float offsetX = box.xMin() + (box.width - lineWidth) * horizontal;
        for (size_t k = begin; k < end; ++k) {
            const Glyph& g = glyphs_[k];
            if (g.u0 < 0 || g.max.x <= g.min.x) continue;
            Color color = g.color;
            color.a *= alpha;
            const Rect local{offsetX + g.min.x, firstBaseline + g.min.y, g.max.x - g.min.x,
                             g.max.y - g.min.y};
            // The uv rectangle starts at v1 because AddQuad gives yMin to the bottom corners, and
            // v0 belongs to the glyph's top. The slant shifts each edge by its height over the
            // baseline: a glyph from -5 to 20 with slant 0.2 moves -1 at the bottom and +4 at the
            // top.
            AddQuad(element, local, Rect{g.u0, g.v1, g.u1 - g.u0, g.v0 - g.v1}, color, font_.texture(), clip,
                    g.slant * (g.min.y - g.baseline), g.slant * (g.max.y - g.baseline));
        }
        begin = end;
    }
}

}  // namespace engine::gl
