/*
 * Rasterises two font faces into one pixel buffer in memory, then uploads it as a texture. Load
 * passes a single Packer to AddFace for each face, so the bold glyphs continue where the regular
 * ones ended. GlyphFor then reads the tables AddFace filled. Uploading and deleting the texture
 * both need a current OpenGL context.
 */
#include "engine/render/gl/FontAtlas.h"

#include <epoxy/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

namespace engine::gl {

FontAtlas::~FontAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

namespace {

// Packs glyphs row by row into the atlas pixels.
struct Packer {
    std::vector<uint8_t>& pixels;
    // The block covers columns 0 to 2; starting at 4 leaves column 3 empty, so linear filtering
    // does not bleed the block into the first glyph.
    int penX = 4, penY = 1, rowHeight = 0;  // the solid block takes the corner
};

bool AddFace(FT_Library library, const char* path, Packer& packer, FontAtlas::Face& glyphs, float& ascender,
             float& lineHeight, std::string& error) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) || FT_Set_Pixel_Sizes(face, 0, FontAtlas::kPixelSize)) {
        error = std::string("cannot load the font ") + path;
        return false;
    }
    // FreeType gives these metrics in 1/64 pixel: 2880 becomes 45.
    ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    for (uint32_t code = FontAtlas::kFirst; code <= FontAtlas::kLast; ++code) {
        if (code >= 127 && code < 160) continue;
        // A character that fails to load keeps present false, and GlyphFor substitutes '?'.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER)) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
        // Wraps when the glyph and a one-texel gap do not fit: if the row at 1 held a tallest
        // glyph of 40, the next row starts at 42.
        if (packer.penX + w + 1 > FontAtlas::kWidth) {
            packer.penX = 1;
            packer.penY += packer.rowHeight + 1;
            packer.rowHeight = 0;
        }
        // Once the atlas is full, the face's remaining characters stay absent and AddFace still
        // succeeds.
        if (packer.penY + h + 1 > FontAtlas::kHeight) break;
        // Source rows are pitch bytes apart, which can be more than the glyph's width.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                packer.pixels[static_cast<size_t>(packer.penY + y) * FontAtlas::kWidth +
                              static_cast<size_t>(packer.penX + x)] = bitmap.buffer[y * bitmap.pitch + x];
        FontAtlas::Glyph& glyph = glyphs[code - FontAtlas::kFirst];
        glyph.u0 = static_cast<float>(packer.penX) / FontAtlas::kWidth;
        glyph.v0 = static_cast<float>(packer.penY) / FontAtlas::kHeight;
        glyph.u1 = static_cast<float>(packer.penX + w) / FontAtlas::kWidth;
        glyph.v1 = static_cast<float>(packer.penY + h) / FontAtlas::kHeight;
        glyph.width = static_cast<float>(w);
        glyph.height = static_cast<float>(h);
        glyph.left = static_cast<float>(face->glyph->bitmap_left);
        glyph.top = static_cast<float>(face->glyph->bitmap_top);
        glyph.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        glyph.present = true;
        packer.penX += w + 1;
        packer.rowHeight = std::max(packer.rowHeight, h);
    }
    FT_Done_Face(face);
    return true;
}

}  // namespace

bool FontAtlas::Load(const char* regularPath, const char* boldPath, std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) {
        error = "FreeType did not start";
        return false;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
    // solidU and solidV fall on the border between the first two texels, so linear filtering
    // blends four texels that all lie in this block.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = 255;
    Packer packer{pixels};
    float boldAscender = 0, boldLineHeight = 0;
    // The bold face's metrics are dropped: the atlas reports the regular face's for both.
    const bool loaded = AddFace(library, regularPath, packer, glyphs_[0], ascender_, lineHeight_, error) &&
                        AddFace(library, boldPath, packer, glyphs_[1], boldAscender, boldLineHeight, error);
    FT_Done_FreeType(library);
    if (!loaded) return false;

    glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
    glTextureStorage2D(texture_, 1, GL_R8, kWidth, kHeight);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(texture_, 0, 0, 0, kWidth, kHeight, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTextureParameteri(texture_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(texture_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The UI shader reads every texture as RGBA: the coverage is the alpha of white.
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTextureParameteriv(texture_, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    return true;
}

const FontAtlas::Glyph& FontAtlas::GlyphFor(uint32_t codePoint, bool bold) const {
    const auto& face = glyphs_[bold ? 1 : 0];
    // The range test has to come first: the code point is unsigned, so one below kFirst would wrap
    // to a huge index.
    if (codePoint >= kFirst && codePoint <= kLast && face[codePoint - kFirst].present)
        return face[codePoint - kFirst];
    return face['?' - kFirst];
}

}  // namespace engine::gl
