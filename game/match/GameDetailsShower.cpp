/*
 * Fills the panel that presents the chosen map and game mode. Start shows the match manager's
 * current choice if asked to, then subscribes to the map manager so the panel hides once map setup
 * finishes; OnDestroy undoes the subscription. ShowGameDetails can also be called directly with
 * indexes into the match manager's tables. Widgets are optional, and a missing one is skipped
 * without stopping the rest.
 */
#include "game/match/GameDetailsShower.h"

#include <algorithm>
#include <cctype>

#include "engine/App.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/app/Registration.h"
#include "game/app/ui/View.h"
#include "game/match/MapManager.h"
#include "game/match/NetworkGameManager.h"

engine::Ref<GameDetailsShower>& GameDetailsShower::Instance() {
    return engine::App::Current().Instance<GameDetailsShower>();
}

void GameDetailsShower::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void GameDetailsShower::OnDestroy() {
    // The handler added in Start captures this, so it must not remain subscribed after the
    // component is destroyed.
    if (MapManager* map = MapManager::Instance().Get()) map->onMapSetupFinished.RemoveAll(this);
    engine::Ref<GameDetailsShower>& instance = app().Instance<GameDetailsShower>();
    // Clears the shared reference only if it points at this object; destroying a duplicate leaves
    // the registered one in place.
    if (instance.Get() == this) instance = {};
}

void GameDetailsShower::Start() {
    networkGameManager = NetworkGameManager::Instance();
    if (showOnStart)
        if (const NetworkGameManager* match = networkGameManager.Get())
            ShowGameDetails(match->choosenMapIndex, match->choosenGameModeIndex);
    if (MapManager* map = MapManager::Instance().Get())
        map->onMapSetupFinished.Add(this, [this] {
            if (View* panel = gameDetailsUI.Get()) panel->Hide();
        });
}

void GameDetailsShower::ShowGameDetails(int mapIndex, int gameModeIndex) {
    // Falls back to the shared instance when the stored reference is not set, as in a call made
    // before Start.
    const NetworkGameManager* match =
        networkGameManager ? networkGameManager.Get() : NetworkGameManager::Instance().Get();
    if (!match) return;
    // Bad indexes, including a negative one for no choice, leave the panel as it was; the table
    // accesses below depend on this check.
    if (mapIndex < 0 || mapIndex >= static_cast<int>(match->mapsData.size()) || gameModeIndex < 0 ||
        gameModeIndex >= static_cast<int>(match->gamesData.size()))
        return;
    const Map& map = *match->mapsData[static_cast<size_t>(mapIndex)];
    const Game& game = *match->gamesData[static_cast<size_t>(gameModeIndex)];
    if (showMapDetails) {
        if (engine::Text* name = MapName.Get()) name->text = map.name;
        if (engine::Image* image = MapImage.Get()) image->sprite = map.MapSprite;
    }
    // The map's name and picture are already written by now, so showMapDetails works even when the
    // game details are off.
    if (!showGameDetails) return;
    if (View* panel = gameDetailsUI.Get()) panel->Show();
    if (engine::Image* background = gameCategoryBackgroundImage.Get()) {
        switch (game.category) {
            case GameCategory::SURVIVAL:
                background->color = match->SurvivalCategoryAmbienceColor;
                break;
            case GameCategory::RACE:
                background->color = match->RaceCategoryAmbienceColor;
                break;
            case GameCategory::STEPPING_STONES:
                background->color = match->Stepping_Stones_CategoryAmbienceColor;
                break;
            // Other categories keep whatever colour the background already has.
            default:
                break;
        }
    }
    if (engine::Text* category = gameModeCategoryText.Get()) category->text = game.categoryDisplayName;
    if (engine::RawImage* picture = gameModeBackgroundImage.Get())
        picture->texture = game.gameModeAmbienceTexturre;
    if (engine::Text* name = gameModeText.Get()) {
        std::string upper = game.gameName;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        name->text = upper;
    }
    if (engine::Text* description = gameModeDescriptionText.Get())
        description->text = map.overrideMapDescToGameDetails ? map.mapDescription : game.gameDescription;
}
