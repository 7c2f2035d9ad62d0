/*
 * Builds the GL objects that the drawers need: linked programs, vertex layouts, one-colour
 * textures and depth targets. A program goes through two stage compiles and a link; the first step
 * that fails puts its driver log in the caller's string and comes back as 0, with the objects made
 * so far deleted. The objects are set up by name, so no binding of the caller changes. A current
 * context is needed, and whoever receives an object has to delete it.
 */
#include "engine/render/gl/GlProgram.h"

#include <epoxy/gl.h>

namespace engine::gl {
namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one character is allocated, so an object without a log still gives a valid buffer
    // to write to.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    return log;
}

GLuint CompileStage(GLenum stage, const char* source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    // The null length array tells GL that the source ends at its terminating zero.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = InfoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

unsigned CompileProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return 0;
    GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        // The vertex stage has already compiled here, so it has to be released by hand.
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting an attached shader merely flags it; GL frees it together with the program, so the
    // caller has one name to manage.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = InfoLog(program, true);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Describes the layout alone: the buffer and its stride are attached to the binding later, so one
// vertex array can serve many meshes.
void DefineFloatAttributes(unsigned vertexArray, unsigned binding,
                           std::initializer_list<FloatAttribute> attributes) {
    for (const FloatAttribute& a : attributes) {
        glEnableVertexArrayAttrib(vertexArray, a.location);
        glVertexArrayAttribFormat(vertexArray, a.location, static_cast<GLint>(a.components), GL_FLOAT,
                                  GL_FALSE, a.offset);
        glVertexArrayAttribBinding(vertexArray, a.location, binding);
    }
}

unsigned CreateSolidTexture(const uint8_t (&rgba)[4]) {
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(texture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

void CreateDepthTarget(unsigned format, int width, int height, unsigned filter, bool compare,
                       unsigned& texture, unsigned& framebuffer) {
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, format, width, height);
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (compare) {
        glTextureParameteri(texture, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTextureParameteri(texture, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glCreateFramebuffers(1, &framebuffer);
    // A packed depth-stencil format must go to the combined attachment point, a pure depth format
    // to the depth one.
    const bool stencil = format == GL_DEPTH24_STENCIL8;
    glNamedFramebufferTexture(framebuffer, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              texture, 0);
    // There is no colour attachment, so colour output is switched off for this framebuffer.
    glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
}

}  // namespace engine::gl
