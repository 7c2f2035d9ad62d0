/*
 * Keeps named colours in a short list searched in order. SetColor overwrites a matching name or
 * appends a new one, so a name never occurs twice and the first match is the only one.
 */
#include "engine/render/Material.h"

namespace engine {

Color Material::GetColor(std::string_view property) const {
    for (const auto& [key, value] : colors_)
        if (key == property) return value;
    return Color::white();
}

void Material::SetColor(std::string_view property, Color value) {
    for (auto& [key, stored] : colors_)
        if (key == property) {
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
