#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/json/Json.h"

// The player's cloud records (each stored as the JSON text of its fields, in this order).
namespace Database {

struct UserData {
    std::string Username;
    void UpdateUsername(const std::string& name) { Username = name; }
};
ENGINE_JSON_RECORD(UserData, Username)

struct UserStats {
    int matchesWon = 0;
    void IncreamentMatchesWon() { ++matchesWon; }
};
ENGINE_JSON_RECORD(UserStats, matchesWon)

// The Quazel balance; a new player starts with 100.
struct Currency {
    int Quazels = 100;
    void AddQuazels(int amount) { Quazels += amount; }
    bool CanSpendQuazels(int amount) const { return Quazels >= amount; }
    // No check here: callers test CanSpendQuazels first.
    void SpendQuazels(int amount) { Quazels -= amount; }
};
ENGINE_JSON_RECORD(Currency, Quazels)

// The equipped cosmetic ids and lobby map; an empty id means nothing of that kind is equipped.
struct EquippedData {
    std::string HairColorId;
    std::string SkinColorId;
    std::string EyeColorId;
    std::string OutfitPatternId;
    std::string LobbyMapId;
    void SetHairColorId(const std::string& id) { HairColorId = id; }
    void SetSkinColorId(const std::string& id) { SkinColorId = id; }
    void SetEyeColorId(const std::string& id) { EyeColorId = id; }
    void SetOutfitPatternId(const std::string& id) { OutfitPatternId = id; }
    void SetLobbyMapId(const std::string& id) { LobbyMapId = id; }
};
ENGINE_JSON_RECORD(EquippedData, HairColorId, SkinColorId, EyeColorId, OutfitPatternId, LobbyMapId)

// The owned ids of one kind, in the order they were bought; an id is held once (exact comparison).
namespace ShopItems {

inline void AddOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

struct ShopItem_HairColor {
    std::vector<std::string> HairColorsOwned;
    void AddHairColor(const std::string& id) { AddOnce(HairColorsOwned, id); }
};
struct ShopItem_SkinColor {
    std::vector<std::string> SkinColorsOwned;
    void AddSkinColor(const std::string& id) { AddOnce(SkinColorsOwned, id); }
};
struct ShopItem_EyeColor {
    std::vector<std::string> EyeColorsOwned;
    void AddEyeColor(const std::string& id) { AddOnce(EyeColorsOwned, id); }
};
struct ShopItem_OutfitPattern {
    std::vector<std::string> OutfitPatternsOwned;
    void AddOutfitPattern(const std::string& id) { AddOnce(OutfitPatternsOwned, id); }
};
struct ShopItem_LobbyMap {
    std::vector<std::string> LobbyMapsOwned;
    void AddLobbyMap(const std::string& id) { AddOnce(LobbyMapsOwned, id); }
};

ENGINE_JSON_RECORD(ShopItem_HairColor, HairColorsOwned)
ENGINE_JSON_RECORD(ShopItem_SkinColor, SkinColorsOwned)
ENGINE_JSON_RECORD(ShopItem_EyeColor, EyeColorsOwned)
ENGINE_JSON_RECORD(ShopItem_OutfitPattern, OutfitPatternsOwned)
ENGINE_JSON_RECORD(ShopItem_LobbyMap, LobbyMapsOwned)

}  // namespace ShopItems

}  // namespace Database
