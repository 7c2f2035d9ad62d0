/*
 * Makes an OpenGL context that has no window or surface and gives it a framebuffer of
 * renderbuffers to draw into. Create runs once per object: display, API, context, framebuffer,
 * stopping at the first failure with a fixed message in error_. The handles are stored as they are
 * made, so the destructor can tell how far it got. A context is current on one thread at a time,
 * and MakeCurrent moves this one to the calling thread.
 */
#include "engine/render/gl/OffscreenContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace engine::gl {

OffscreenContext::~OffscreenContext() {
    auto display = static_cast<EGLDisplay>(display_);
    if (context_) {
        // GL deletes act on the current context, so this one has to be current first; the thread
        // ends up with none.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &colour_);
        glDeleteRenderbuffers(1, &depth_);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(context_));
    }
    // The display stays initialised: EGL hands every user in the process the same display, and
    // terminating it would end the contexts of every other OffscreenContext as well.
}

bool OffscreenContext::Create(int width, int height) {
    // The surfaceless platform needs no display server; Mesa offers it with every driver.
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error_ = "no surfaceless EGL display";
        return false;
    }
    display_ = display;
    if (!eglInitialize(display, nullptr, nullptr)) {
        error_ = "eglInitialize failed";
        return false;
    }
    // The bound API decides which kind of context eglCreateContext makes, and EGL's default is
    // OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "EGL has no desktop OpenGL";
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // No config is chosen, as the colour and depth formats come from the renderbuffers below.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        error_ = "no OpenGL 4.5 core context";
        return false;
    }
    // Stored before the remaining steps, so the destructor destroys the context if one of them
    // fails.
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error_ = "eglMakeCurrent failed";
        return false;
    }
    glCreateRenderbuffers(1, &colour_);
    glNamedRenderbufferStorage(colour_, GL_RGBA8, width, height);
    glCreateRenderbuffers(1, &depth_);
    // Includes stencil bits, which the scene's outline pass needs.
    glNamedRenderbufferStorage(depth_, GL_DEPTH24_STENCIL8, width, height);
    glCreateFramebuffers(1, &framebuffer_);
    glNamedFramebufferRenderbuffer(framebuffer_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glNamedFramebufferRenderbuffer(framebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckNamedFramebufferStatus(framebuffer_, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error_ = "offscreen framebuffer incomplete";
        return false;
    }
    // The framebuffer was set up by name and isn't bound yet; this binds it.
    MakeCurrent();
    return true;
}

void OffscreenContext::MakeCurrent() {
    eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                   static_cast<EGLContext>(context_));
    // GL_FRAMEBUFFER binds it for both drawing and reading, so a read-back sees what was drawn.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

}  // namespace engine::gl
