#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class App;

// A picture for materials and UI images: RGBA8 pixels with the bottom row first. A render texture
// has no pixels here: a camera draws into it (Camera::targetTexture) and materials sample what it
// drew. Code that changes pixels after they were drawn calls MarkChanged.
class Texture {
public:
    Texture(int width, int height, std::vector<uint8_t> rgba = {})
        : width_(width), height_(height), pixels_(std::move(rgba)) {}
    static std::shared_ptr<Texture> CreateRenderTexture(int width, int height) {
        auto texture = std::make_shared<Texture>(width, height);
        texture->renderTarget_ = true;
        return texture;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool isRenderTexture() const { return renderTarget_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& pixels() { return pixels_; }

    void MarkChanged() { ++version_; }
    uint64_t version() const { return version_; }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    bool renderTarget_ = false;
    uint64_t version_ = 0;
};

// The App's textures by name: the sprites of UI images and the textures of raw images name them.
// A name nobody registered draws its element as a plain rectangle of its colour.
class Textures {
public:
    static Textures& Of(App& app);
    void Set(std::string_view name, std::shared_ptr<Texture> texture);
    // The texture registered under that name, or null.
    const std::shared_ptr<Texture>& Find(std::string_view name) const;

private:
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> byName_;
    std::shared_ptr<Texture> none_;
};

}  // namespace engine
