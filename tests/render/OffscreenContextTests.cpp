#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/gl/OffscreenContext.h"

namespace {

// Clears the current context's framebuffer to a grey level and reads one pixel back.
int ClearAndRead(float grey) {
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0];
}

TEST(OffscreenContext, OneContextOutlivesAnotherDestroyedBeforeIt) {
    engine::gl::OffscreenContext first;
    ASSERT_TRUE(first.Create(8, 8)) << first.error();
    {
        engine::gl::OffscreenContext second;
        ASSERT_TRUE(second.Create(8, 8)) << second.error();
        EXPECT_EQ(ClearAndRead(1), 255);
    }
    first.MakeCurrent();
    EXPECT_EQ(ClearAndRead(0.5f), 128);
}

}  // namespace
