#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

class Texture;

// The look of one material slot of a renderer: a shader name and named colours. Each renderer owns
// its own copies (per-instance materials), so recolouring one character leaves the others alone.
// The main colour is the colour named kMainColor ("_Color"); reading a colour the material does not
// have gives white.
class Material {
public:
    static constexpr const char* kMainColor = "_Color";

    std::string name;
    std::string shader;
    // The main texture, multiplied by the main colour; null draws the colour alone.
    std::shared_ptr<Texture> mainTexture;
    // A global texture (RenderSettings) sampled instead when mainTexture is null and this is set.
    std::string globalTexture;
    // Transparent materials blend by their main colour's alpha and draw after the opaque ones, far
    // to near; they cast no shadows.
    bool transparent = false;
    // Drawn without light or shadow (its colour as is).
    bool unlit = false;

    Color color() const { return GetColor(kMainColor); }
    void SetColor(Color value) { SetColor(kMainColor, value); }

    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, Color value);
    bool HasColor(std::string_view property) const;

private:
    std::vector<std::pair<std::string, Color>> colors_;
};

}  // namespace engine
