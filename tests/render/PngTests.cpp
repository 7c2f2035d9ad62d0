/*
 * Writes small images with WritePng and reads one back through libpng itself, so the pixels are
 * judged by a separate decoder, and gives the writer input that it must refuse.
 */
#include <gtest/gtest.h>
#include <png.h>

#include "engine/render/gl/GlRenderer.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Png, WrittenPixelsReadBackTopRowFirst) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/shot.png";
    // 3 x 2: a red top row and a half-transparent blue bottom row.
    const std::vector<uint8_t> rgba = {255, 0, 0,   255, 255, 0, 0,   255, 255, 0, 0,   255,
                                       0,   0, 255, 128, 0,   0, 255, 128, 0,   0, 255, 128};
    ASSERT_TRUE(engine::gl::WritePng(path, 3, 2, rgba));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // The format is set between the two read calls: PNG_IMAGE_SIZE works from it, and gives 3 x 2
    // x 4 = 24 bytes here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(read, rgba);
}

TEST(Png, RefusesPixelsThatDoNotFitTheSizeAndUnwritablePaths) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> fourPixels(16, 255);
    EXPECT_FALSE(engine::gl::WritePng(dir.path() + "/a.png", 3, 2, fourPixels));
    EXPECT_FALSE(engine::gl::WritePng(dir.path() + "/b.png", 0, 0, {}));
    // 16 bytes do fit 2 x 2, so only the missing directory is left to make this call fail.
    EXPECT_FALSE(engine::gl::WritePng(dir.path() + "/missing/c.png", 2, 2, fourPixels));
}

}  // namespace
