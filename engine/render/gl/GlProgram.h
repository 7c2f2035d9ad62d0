#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace engine::gl {

// Small helpers shared by the scene and UI drawers.

// Compiles and links a vertex + fragment shader pair. 0 when either fails, with the driver's message
// in `error`.
unsigned CompileProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

// A float vertex attribute: shader location, component count, byte offset in its buffer binding.
struct FloatAttribute {
    unsigned location, components, offset;
};
// Enables the attributes on the vertex array, reading them from `binding`.
void DefineFloatAttributes(unsigned vertexArray, unsigned binding,
                           std::initializer_list<FloatAttribute> attributes);

// A 1 x 1 RGBA texture of one colour (what untextured quads and materials sample).
unsigned CreateSolidTexture(const uint8_t (&rgba)[4]);

// A depth(-stencil) texture of `format` and a framebuffer that draws depth into it, filtered with
// `filter` and clamped at the edges; with `compare` it samples as a shadow map.
void CreateDepthTarget(unsigned format, int width, int height, unsigned filter, bool compare,
                       unsigned& texture, unsigned& framebuffer);

}  // namespace engine::gl
