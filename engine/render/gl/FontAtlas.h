#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace engine::gl {

// One font rasterised once with FreeType into a single-channel texture: the printable ASCII and
// Latin-1 characters at kPixelSize; labels scale the quads to their font size.
class FontAtlas {
public:
    static constexpr int kPixelSize = 48;
    static constexpr int kSize = 1024;  // the atlas texture is kSize x kSize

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

    // Loads the font file and makes the texture; false with the reason in `error`.
    bool Load(const char* path, std::string& error);

    unsigned texture() const { return texture_; }
    // The glyph of a code point, '?' for one the atlas lacks.
    const Glyph& GlyphFor(uint32_t codePoint) const;
    float ascender() const { return ascender_; }
    float lineHeight() const { return lineHeight_; }

private:
    static constexpr uint32_t kFirst = 32;
    static constexpr uint32_t kLast = 255;
    std::array<Glyph, kLast - kFirst + 1> glyphs_{};
    unsigned texture_ = 0;
    float ascender_ = 0;
    float lineHeight_ = 0;
};

}  // namespace engine::gl
