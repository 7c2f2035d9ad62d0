#pragma once

#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/shop/LobbyMap.h"
#include "game/accounts/shop/ShopManager.h"

// The menu's lobby-map list: buy lobby maps with Quazels and select one of the owned ones as the
// lobby scene this player hosts. A new player owns and selects the free default map "LM#1"; a
// stored id that the list lacks or the player does not own leaves the default lobby scene.
class LobbyMapsManager : public engine::Behaviour {
public:
    enum class BUTTON_MODE { PURCHASABLE = 0, SELECT = 1, SELECTED = 2 };

    std::vector<LobbyMap> lobbyMaps;
    std::string lobbyMapListUITemplate;
    engine::Ref<engine::GameObject> lobbyMapListContent;
    std::vector<engine::Ref<engine::GameObject>> lobbyMapUIObjectList;
    engine::Ref<engine::Image> lobbyMapSelectedImage;
    std::string normalActionButtonSprite = "button_normal";
    std::string buyActionButtonSprite = "button_buy";
    engine::Ref<ShopManager> shopManager;
    engine::Ref<DatabaseHandler> databaseHandler;

    void Start() override;

    void OnLobbyMapSelected(int index);
    void OnBuyClicked(int index);
    void OnSelectClicked(int index);
    void SetButtonMode(int index, BUTTON_MODE mode);
    BUTTON_MODE ButtonMode(int index) const;

private:
    void BuildRows();
    void ApplyData();
    int IndexOf(const std::string& id) const;
    bool IsOwned(const std::string& id) const;
    bool Busy() const;
    void SetBusy(bool busy);
    std::vector<BUTTON_MODE> modes_;
};
