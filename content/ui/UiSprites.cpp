#include "content/ui/UiSprites.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/App.h"
#include "engine/render/Texture.h"

namespace content {
namespace {

constexpr int kSize = 64;

// A white kSize x kSize sprite whose alpha at each pixel is coverage(x, y) * opacity, with x and y
// from -1 to 1 across the sprite (y up).
template <class Coverage>
std::shared_ptr<engine::Texture> Sprite(float opacity, Coverage coverage) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 255);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const float x = (static_cast<float>(px) + 0.5f) / kSize * 2 - 1;
            const float y = (static_cast<float>(py) + 0.5f) / kSize * 2 - 1;
            const float alpha = std::clamp(coverage(x, y), 0.0f, 1.0f) * opacity;
            pixels[(static_cast<size_t>(py) * kSize + static_cast<size_t>(px)) * 4 + 3] =
                static_cast<uint8_t>(std::lround(alpha * 255));
        }
    return std::make_shared<engine::Texture>(kSize, kSize, std::move(pixels));
}

// 1 inside a band of the given half-width around distance `d` = 0, fading over about a pixel.
float Edge(float d, float halfWidth) {
    constexpr float kPixel = 2.0f / kSize;
    return (halfWidth - std::abs(d)) / kPixel + 0.5f;
}

float Disc(float x, float y, float radius) {
    return Edge(std::hypot(x, y) - radius / 2, radius / 2);
}

float Ring(float x, float y, float radius, float thickness) {
    return Edge(std::hypot(x, y) - radius, thickness / 2);
}

}  // namespace

void RegisterUiSprites(engine::App& app) {
    engine::Textures& textures = engine::Textures::Of(app);
    textures.Set("joystick_background", Sprite(0.35f, [](float x, float y) { return Disc(x, y, 0.96f); }));
    textures.Set("joystick_handle", Sprite(0.9f, [](float x, float y) { return Disc(x, y, 0.96f); }));
    textures.Set("touch_button", Sprite(0.35f, [](float x, float y) { return Disc(x, y, 0.96f); }));
    textures.Set("touch_button_outline",
                 Sprite(1, [](float x, float y) { return Ring(x, y, 0.92f, 0.08f); }));
    textures.Set("aim", Sprite(0.9f, [](float x, float y) { return Ring(x, y, 0.5f, 0.12f); }));
    // A plus with an open centre.
    textures.Set("crosshair", Sprite(1, [](float x, float y) {
                     const float arm = std::max(std::min(Edge(x, 0.06f), Edge(std::abs(y) - 0.6f, 0.35f)),
                                                std::min(Edge(y, 0.06f), Edge(std::abs(x) - 0.6f, 0.35f)));
                     return arm;
                 }));
}

}  // namespace content
