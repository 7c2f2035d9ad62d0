#pragma once

#include <string>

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

}  // namespace Database
