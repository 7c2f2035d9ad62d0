#pragma once

#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "game/accounts/cosmetics/CosmeticAssets.h"

// The cosmetics catalogue every peer carries, in shop-row order. Kept for the whole run: the first
// instance wins and a later copy destroys its own object.
class CosmeticsData : public engine::Behaviour {
public:
    static engine::Ref<CosmeticsData>& Instance();

    std::vector<HairColor> hairColors;
    std::vector<SkinColor> skinColors;
    std::vector<EyeColor> eyeColors;
    std::vector<OutfitPattern> outfitPatterns;

    void Awake() override;

    // Index of the first asset of the kind whose id equals `id` exactly, or -1.
    int GetHairIndexWithID(const std::string& id) const;
    int GetSkinIndexWithID(const std::string& id) const;
    int GetEyeIndexWithID(const std::string& id) const;
    int GetOutfitPatternIndexWithID(const std::string& id) const;
};
