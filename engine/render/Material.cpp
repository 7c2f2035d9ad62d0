#include "engine/render/Material.h"

namespace engine {

Color Material::GetColor(std::string_view property) const {
    for (const auto& [name, value] : colors_)
        if (name == property) return value;
    return Color::white();
}

void Material::SetColor(std::string_view property, Color value) {
    for (auto& [name, stored] : colors_)
        if (name == property) {
            stored = value;
            return;
        }
    colors_.emplace_back(std::string(property), value);
}

bool Material::HasColor(std::string_view property) const {
    for (const auto& entry : colors_)
        if (entry.first == property) return true;
    return false;
}

}  // namespace engine
