#pragma once

#include <string>

// A lobby map of the lobby-map shop (content data). Its scene is named `lobbyMapName`.
struct LobbyMap {
    std::string id;
    std::string lobbyMapName;
    std::string lobbyMapSprite;
    int price = 0;
};
