/*
 * Recolours slots by writing to a list of current colours, with a second list of the same layout
 * holding the defaults. Awake must fill the second list before anything recolours the first,
 * because defaults are copied back from it. The setters go through SetColor, which ignores slots
 * out of range.
 */
#include "game/accounts/cosmetics/MaterialModifier.h"

#include "engine/App.h"
#include "engine/Assert.h"
#include "game/app/Registration.h"

engine::Ref<MaterialModifier>& MaterialModifier::Instance() {
    return engine::App::Current().Instance<MaterialModifier>();
}

void MaterialModifier::Awake() {
    ENGINE_ASSERT(materialColors.size() >= static_cast<size_t>(kSlotCount),
                  "a character mesh has seven material slots");
    originalMaterialColors = materialColors;
    RegisterFirstInstance(*this);
}

void MaterialModifier::SetColor(int slot, engine::Color color, bool isDefault) {
    if (slot < 0 || static_cast<size_t>(slot) >= materialColors.size()) return;
    if (isDefault && static_cast<size_t>(slot) >= originalMaterialColors.size()) return;
    materialColors[slot] = isDefault ? originalMaterialColors[slot] : color;
}

// Argument order is not slot order: color1 goes to slot 3, color2 to 0, color3 to 1 and color4 to
// 2. With isDefault the four colours are ignored.
void MaterialModifier::SetOutfitColors(engine::Color color1, engine::Color color2, engine::Color color3,
                                       engine::Color color4, bool isDefault) {
    SetColor(SHIRT_MAT_INDEX, color1, isDefault);
    SetColor(BELT_MAT_INDEX, color2, isDefault);
    SetColor(PANT_MAT_INDEX, color3, isDefault);
    SetColor(SHOES_MAT_INDEX, color4, isDefault);
}

void MaterialModifier::ResetAllColorsToDefault() {
    for (size_t i = 0; i < materialColors.size() && i < originalMaterialColors.size(); ++i)
        materialColors[i] = originalMaterialColors[i];
}
