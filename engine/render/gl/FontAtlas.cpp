#include "engine/render/gl/FontAtlas.h"

#include <epoxy/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace engine::gl {

FontAtlas::~FontAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

bool FontAtlas::Load(const char* path, std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) {
        error = "FreeType did not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) || FT_Set_Pixel_Sizes(face, 0, kPixelSize)) {
        error = std::string("cannot load the font ") + path;
        FT_Done_FreeType(library);
        return false;
    }
    ascender_ = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    lineHeight_ = static_cast<float>(face->size->metrics.height) / 64.0f;

    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize, 0);
    int penX = 1, penY = 1, rowHeight = 0;
    for (uint32_t code = kFirst; code <= kLast; ++code) {
        if (code >= 127 && code < 160) continue;
        if (FT_Load_Char(face, code, FT_LOAD_RENDER)) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
        if (penX + w + 1 > kSize) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        if (penY + h + 1 > kSize) break;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<size_t>(penY + y) * kSize + static_cast<size_t>(penX + x)] =
                    bitmap.buffer[y * bitmap.pitch + x];
        Glyph& glyph = glyphs_[code - kFirst];
        glyph.u0 = static_cast<float>(penX) / kSize;
        glyph.v0 = static_cast<float>(penY) / kSize;
        glyph.u1 = static_cast<float>(penX + w) / kSize;
        glyph.v1 = static_cast<float>(penY + h) / kSize;
        glyph.width = static_cast<float>(w);
        glyph.height = static_cast<float>(h);
        glyph.left = static_cast<float>(face->glyph->bitmap_left);
        glyph.top = static_cast<float>(face->glyph->bitmap_top);
        glyph.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        glyph.present = true;
        penX += w + 1;
        if (h > rowHeight) rowHeight = h;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
    glTextureStorage2D(texture_, 1, GL_R8, kSize, kSize);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(texture_, 0, 0, 0, kSize, kSize, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTextureParameteri(texture_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(texture_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The UI shader reads every texture as RGBA: the coverage is the alpha of white.
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTextureParameteriv(texture_, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    return true;
}

const FontAtlas::Glyph& FontAtlas::GlyphFor(uint32_t codePoint) const {
    if (codePoint >= kFirst && codePoint <= kLast && glyphs_[codePoint - kFirst].present)
        return glyphs_[codePoint - kFirst];
    return glyphs_['?' - kFirst];
}

}  // namespace engine::gl
