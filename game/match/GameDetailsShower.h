#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"

namespace engine {
class Image;
class RawImage;
class Text;
}  // namespace engine
class NetworkGameManager;
class View;

// Shows the chosen map and game mode: on "Game Selection" when the host's choice arrives, and on a
// map scene (with showOnStart) from its start until the map's setup has finished.
class GameDetailsShower : public engine::Behaviour {
public:
    static engine::Ref<GameDetailsShower>& Instance();

    engine::Ref<engine::Text> MapName;
    engine::Ref<engine::Image> MapImage;
    engine::Ref<engine::Image> gameCategoryBackgroundImage;
    engine::Ref<engine::Text> gameModeCategoryText;
    engine::Ref<engine::RawImage> gameModeBackgroundImage;
    engine::Ref<engine::Text> gameModeText;
    engine::Ref<engine::Text> gameModeDescriptionText;
    engine::Ref<View> gameDetailsUI;  // may be absent
    bool showMapDetails = true;
    bool showGameDetails = true;
    bool showOnStart = false;
    engine::Ref<NetworkGameManager> networkGameManager;

    // Indices outside the tables show nothing.
    void ShowGameDetails(int mapIndex, int gameModeIndex);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
