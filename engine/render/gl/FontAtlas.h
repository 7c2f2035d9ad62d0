#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace engine::gl {

// A font's regular and bold faces rasterised once with FreeType into a single-channel texture: the
// printable ASCII and Latin-1 characters at kPixelSize; labels scale the quads to their font size.
// A small solid block in a corner serves underlines, so they draw with the glyphs.
class FontAtlas {
public:
    static constexpr int kPixelSize = 48;
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 2048;

    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture rectangle
        float width = 0, height = 0;           // bitmap size in pixels at kPixelSize
        float left = 0, top = 0;               // bitmap offset from the pen (top: above the baseline)
        float advance = 0;
        bool present = false;
    };

    FontAtlas() = default;
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Loads both faces' files and makes the texture; false with the reason in `error`.
    bool Load(const char* regularPath, const char* boldPath, std::string& error);

    unsigned texture() const { return texture_; }
    // The glyph of a code point in either face, '?' for one the atlas lacks.
    const Glyph& GlyphFor(uint32_t codePoint, bool bold = false) const;
    // A texture coordinate inside the solid block.
    float solidU() const { return 1.0f / kWidth; }
    float solidV() const { return 1.0f / kHeight; }
    float ascender() const { return ascender_; }
    float lineHeight() const { return lineHeight_; }

    // The code points rasterised (the C1 controls 127-159 excepted).
    static constexpr uint32_t kFirst = 32;
    static constexpr uint32_t kLast = 255;
    using Face = std::array<Glyph, kLast - kFirst + 1>;

private:
    std::array<Face, 2> glyphs_{};  // regular, bold
    unsigned texture_ = 0;
    float ascender_ = 0;
    float lineHeight_ = 0;
};

}  // namespace engine::gl
