#pragma once

#include <string>

#include "engine/math/Color.h"

// The catalogue's cosmetic assets (content data; the game only reads them). Ids are unique within a
// kind and fit the 29-byte cosmetic id texts of the roster record. Prices are Quazels, 0 or more.
struct ColorCosmetic {
    std::string id;
    std::string displayName;
    engine::Color color;
    int price = 0;
};

struct HairColor : ColorCosmetic {};
struct SkinColor : ColorCosmetic {};
struct EyeColor : ColorCosmetic {};

struct OutfitPattern {
    std::string id;
    std::string displayName;
    engine::Color color1, color2, color3, color4;
    int price = 0;
};
