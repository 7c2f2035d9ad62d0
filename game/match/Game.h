#pragma once

#include <string>

#include "game/match/GameCategory.h"

// One game mode (a content asset shared for the whole run: its run-time fields keep their values
// across scene loads, and the match manager resets them at each session).
struct Game {
    std::string gameName;
    std::string gameDescription;
    std::string categoryDisplayName;
    GameCategory category = GameCategory::SURVIVAL;
    bool isSoloPlayable = false;
    bool isDisabled = false;
    std::string gameModeAmbienceTexturre;  // picture name
    std::string gameHandlerScriptObject;   // networked template of the round handler; empty: none
    int weight = 10;
    int notChosenCounter = 0;
};

// One playable map; its scene is named as the asset (`name`).
struct Map {
    std::string name;
    bool overrideMapDescToGameDetails = false;
    std::string mapDescription;
    GameCategory category = GameCategory::SURVIVAL;
    std::string MapSprite;  // picture name
    float mapAmbienceColor[4] = {0, 0, 0, 0};
    bool isDisabled = false;
    bool isShortMapVersionAvailable = false;
    std::string shortMapSceneName;
    int weight = 10;
    int notChosenCounter = 0;
};

// One buyable lobby scene, named as `lobbyMapName`'s scene; its `id` is what the cloud records keep.
struct LobbyMap {
    std::string id;
    std::string lobbyMapName;
    std::string lobbyMapSprite;  // picture name
    int price = 0;               // Quazels
};
