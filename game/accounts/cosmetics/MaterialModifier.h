#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"

// Recolours the material slots of a character mesh. The mesh's materials are this object's own
// copies: `materialColors` holds the main colour of each slot (at least seven, in the slot order
// below), which the renderer draws the character with. The colours found when the object wakes are
// its default look. The first modifier awake while none is registered is the Instance (in the menu,
// the shop's preview character).
class MaterialModifier : public engine::Behaviour {
public:
    static constexpr int BELT_MAT_INDEX = 0;
    static constexpr int PANT_MAT_INDEX = 1;
    static constexpr int SHOES_MAT_INDEX = 2;
    static constexpr int SHIRT_MAT_INDEX = 3;
    static constexpr int SKIN_MAT_INDEX = 4;
    static constexpr int HAIR_MAT_INDEX = 5;
    static constexpr int EYE_MAT_INDEX = 6;
    static constexpr int kSlotCount = 7;

    static engine::Ref<MaterialModifier>& Instance();

    std::vector<engine::Color> materialColors = std::vector<engine::Color>(kSlotCount);
    std::vector<engine::Color> originalMaterialColors;

    void Awake() override;

    // Sets the slot to `color`, or with isDefault to the slot's recorded default.
    void SetColor(int slot, engine::Color color, bool isDefault);
    void SetHairColor(engine::Color color, bool isDefault) { SetColor(HAIR_MAT_INDEX, color, isDefault); }
    void SetSkinColor(engine::Color color, bool isDefault) { SetColor(SKIN_MAT_INDEX, color, isDefault); }
    void SetEyeColor(engine::Color color, bool isDefault) { SetColor(EYE_MAT_INDEX, color, isDefault); }
    // color1 shirt, color2 belt, color3 pants, color4 shoes.
    void SetOutfitColors(engine::Color color1, engine::Color color2, engine::Color color3,
                         engine::Color color4, bool isDefault);
    void ResetAllColorsToDefault();
};
