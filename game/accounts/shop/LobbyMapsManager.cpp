/*
 * Builds a row for each lobby map, marks the owned and selected ones once the player's records are
 * loaded, then handles buying and selecting. lobbyMaps, modes_ and the row list share one index,
 * so lobbyMaps must keep its order after the rows are built. Purchases go through ShopManager,
 * whose busy flag this list also raises while it saves a selection. A selection changes the id in
 * memory first; the save's callbacks then either update the rows and the lobby scene or put the
 * old id back.
 */
#include "game/accounts/shop/LobbyMapsManager.h"

#include <algorithm>
#include <cctype>

#include "engine/App.h"
#include "engine/log/Log.h"
#include "game/accounts/LobbyHandler.h"
#include "game/accounts/shop/ShopFeedback.h"
#include "game/accounts/shop/ShopRow.h"

namespace {

using ShopFeedback::ClickSound;
using ShopFeedback::HideLoading;
using ShopFeedback::ShowLoading;

std::string Upper(std::string text) {
    // toupper is undefined for negative values other than EOF, and a plain char can be negative
    // for non-ASCII bytes, hence the cast.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void LobbyMapsManager::Start() {
    shopManager = ShopManager::Instance();
    databaseHandler = DatabaseHandler::Instance();
    // Rows must exist before ApplyData runs, because it relabels and rewires their buttons.
    BuildRows();
    DatabaseHandler* db = databaseHandler.Get();
    if (!db) return;
    // Data that is already loaded is applied at once, since waiting for the event could then mean
    // waiting forever.
    if (db->isDataLoaded)
        ApplyData();
    else
        db->onDataLoaded.Add(this, [this] { ApplyData(); });
}

void LobbyMapsManager::BuildRows() {
    engine::GameObject* content = lobbyMapListContent.Get();
    lobbyMapUIObjectList.clear();
    // Sized before the early return, so ButtonMode keeps working when no rows can be built.
    modes_.assign(lobbyMaps.size(), BUTTON_MODE::PURCHASABLE);
    if (!content || !app().HasTemplate(lobbyMapListUITemplate)) return;
    for (size_t i = 0; i < lobbyMaps.size(); ++i) {
        const LobbyMap& map = lobbyMaps[i];
        engine::GameObject& row = app().Instantiate(lobbyMapListUITemplate, {},
                                                    engine::Quaternion::identity(), &content->transform());
        if (engine::GameObject* picture = ShopRow::Child(row, 0))
            if (auto* image = picture->GetComponent<engine::Image>()) image->sprite = map.lobbyMapSprite;
        if (engine::Text* name = ShopRow::ChildText(ShopRow::Child(row, 2)))
            name->text = Upper(map.lobbyMapName);
        if (engine::Button* action = ShopRow::ActionButton(row)) {
            // The handler needs its own copy, because i changes with each pass and is gone after
            // the loop.
            const int index = static_cast<int>(i);
            action->onClick.Add(this, [this, index] { OnBuyClicked(index); });
            if (auto* image = action->GetComponent<engine::Image>())
                image->sprite = map.price <= 0 ? normalActionButtonSprite : buyActionButtonSprite;
        }
        ShopRow::SetActionLabel(row, ShopRow::PriceLabel(map.price));
        // Appended in map order, which is what lets row i stand for map i.
        lobbyMapUIObjectList.emplace_back(row);
    }
}

int LobbyMapsManager::IndexOf(const std::string& id) const {
    // With duplicate ids the first map wins.
    for (size_t i = 0; i < lobbyMaps.size(); ++i)
        if (lobbyMaps[i].id == id) return static_cast<int>(i);
    return -1;
}

bool LobbyMapsManager::IsOwned(const std::string& id) const {
    const DatabaseHandler* db = databaseHandler.Get();
    if (!db) return false;
    const auto& owned = db->lobbyMapObject.LobbyMapsOwned;
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

void LobbyMapsManager::ApplyData() {
    DatabaseHandler* db = databaseHandler.Get();
    if (!db) return;
    // Every owned row becomes selectable first; the stored choice is then raised to SELECTED
    // further down.
    for (size_t i = 0; i < lobbyMaps.size(); ++i)
        if (IsOwned(lobbyMaps[i].id)) SetButtonMode(static_cast<int>(i), BUTTON_MODE::SELECT);
    std::string& selected = db->equippedDataObject.LobbyMapId;
    // True for an empty id as well as one made only of blanks. Such a player gets the default map
    // both selected and granted, so the ownership check below can pass in this same run.
    if (selected.find_first_not_of(" \t\r\n") == std::string::npos) {
        selected = LobbyHandler::DEFAULT_LOBBY_MAP_ID;
        db->SaveEquippedData();
        db->lobbyMapObject.AddLobbyMap(LobbyHandler::DEFAULT_LOBBY_MAP_ID);
        db->SaveLobbyMapData();
    }
    const int index = IndexOf(selected);
    LobbyHandler* lobby = LobbyHandler::Instance().Get();
    if (index < 0) {
        app().log().Info("INVALID ID FOUND! " + selected);
        // A stored id from elsewhere must not leave a scene this list never offered.
        if (lobby) lobby->SetCurrentLobby(LobbyHandler::DEFAULT_LOBBY_SCENE);
        return;
    }
    // Ownership is checked again because a stored id alone does not prove that the player has the
    // map.
    if (IsOwned(selected)) {
        SetButtonMode(index, BUTTON_MODE::SELECTED);
        OnLobbyMapSelected(index);
        return;
    }
    app().log().Info("PLAYER DOES NOT OWN THE ID");
    if (lobby) lobby->SetCurrentLobby(LobbyHandler::DEFAULT_LOBBY_SCENE);
    // An empty id makes the next load take the blank-id branch above and choose the default map.
    selected.clear();
    db->SaveEquippedData();
}

void LobbyMapsManager::SetButtonMode(int index, BUTTON_MODE mode) {
    if (index < 0 || static_cast<size_t>(index) >= modes_.size()) return;
    // Recorded before the row is looked up, so the mode is right even if the row is gone.
    modes_[index] = mode;
    engine::GameObject* row = static_cast<size_t>(index) < lobbyMapUIObjectList.size()
                                  ? lobbyMapUIObjectList[index].Get()
                                  : nullptr;
    if (!row) return;
    engine::Button* action = ShopRow::ActionButton(*row);
    if (!action) return;
    // Drops the earlier buy or select handler; otherwise one click would run both the old and the
    // new action.
    action->onClick.Clear();
    if (auto* image = action->GetComponent<engine::Image>()) image->sprite = normalActionButtonSprite;
    if (mode == BUTTON_MODE::SELECTED) {
        ShopRow::SetActionLabel(*row, "SELECTED");
        action->interactable = false;
        // Moves the row to the front on screen only. The row list keeps its order, so indexes
        // still match.
        row->transform().SetAsFirstSibling();
    } else if (mode == BUTTON_MODE::SELECT) {
        ShopRow::SetActionLabel(*row, "SELECT");
        action->onClick.Add(this, [this, index] { OnSelectClicked(index); });
        action->interactable = true;
    }
}

LobbyMapsManager::BUTTON_MODE LobbyMapsManager::ButtonMode(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= modes_.size()) return BUTTON_MODE::PURCHASABLE;
    return modes_[index];
}

void LobbyMapsManager::OnLobbyMapSelected(int index) {
    if (index < 0 || static_cast<size_t>(index) >= lobbyMaps.size()) return;
    // Applies the choice without saving it; callers deal with the stored id.
    if (LobbyHandler* lobby = LobbyHandler::Instance().Get())
        lobby->SetCurrentLobby(lobbyMaps[index].lobbyMapName);
    if (auto* image = lobbyMapSelectedImage.Get()) image->sprite = lobbyMaps[index].lobbyMapSprite;
}

bool LobbyMapsManager::Busy() const {
    const ShopManager* shop = shopManager.Get();
    // A missing shop counts as idle, so owned maps can still be selected without one.
    return shop && shop->isTransactionInProgress;
}

void LobbyMapsManager::SetBusy(bool busy) {
    if (ShopManager* shop = shopManager.Get()) shop->isTransactionInProgress = busy;
}

void LobbyMapsManager::OnBuyClicked(int index) {
    ShopManager* shop = shopManager.Get();
    if (!shop || Busy() || index < 0 || static_cast<size_t>(index) >= lobbyMaps.size()) return;
    ShopFeedback::ClickSound();
    const std::string id = lobbyMaps[index].id;
    // Remembered before the purchase so that a rollback removes only what this purchase added. A
    // map owned earlier stays in the list.
    const bool alreadyOwned = IsOwned(id);
    // The result may arrive after this list is gone, so the callbacks check this reference and do
    // not capture the raw pointer.
    engine::Ref<LobbyMapsManager> self(*this);
    shop->BuyWithConfirm(
        lobbyMaps[index].price, DatabaseHandler::LOBBY_MAP_KEY,
        [id] {
            if (DatabaseHandler* r = DatabaseHandler::Instance().Get()) r->lobbyMapObject.AddLobbyMap(id);
        },
        [id, alreadyOwned] {
            DatabaseHandler* r = DatabaseHandler::Instance().Get();
            if (!r || alreadyOwned) return;
            auto& owned = r->lobbyMapObject.LobbyMapsOwned;
            owned.erase(std::remove(owned.begin(), owned.end(), id), owned.end());
        },
        [self, index] {
            if (LobbyMapsManager* list = self.Get()) list->SetButtonMode(index, BUTTON_MODE::SELECT);
            ShopFeedback::Notice("Purchase Success!");
        },
        [] { ShopFeedback::Notice(ShopFeedback::kSomethingWentWrong); });
}

void LobbyMapsManager::OnSelectClicked(int index) {
    DatabaseHandler* db = databaseHandler.Get();
    if (Busy() || !db || index < 0 || static_cast<size_t>(index) >= lobbyMaps.size()) return;
    ClickSound();
    ShowLoading("Selecting Lobby");
    SetBusy(true);
    // A copy, taken before the next line overwrites the id; the failure callback needs it.
    const std::string previous = db->equippedDataObject.LobbyMapId;
    db->equippedDataObject.SetLobbyMapId(lobbyMaps[index].id);
    engine::Ref<LobbyMapsManager> self(*this);
    db->SaveEquippedData(
        [self, index] {
            LobbyMapsManager* list = self.Get();
            if (!list) return;
            list->SetBusy(false);
            HideLoading();
            // Setting all owned rows to SELECT demotes the old choice, so only the new one ends up
            // SELECTED. Moving from map 0 to map 2 frees row 0 here, and row 2 is marked after the
            // loop.
            for (size_t i = 0; i < list->lobbyMaps.size(); ++i)
                if (list->IsOwned(list->lobbyMaps[i].id))
                    list->SetButtonMode(static_cast<int>(i), BUTTON_MODE::SELECT);
            list->SetButtonMode(index, BUTTON_MODE::SELECTED);
            list->OnLobbyMapSelected(index);
        },
        [self, previous] {
            // The stored selection is still the old one: memory follows it.
            if (DatabaseHandler* r = DatabaseHandler::Instance().Get())
                r->equippedDataObject.SetLobbyMapId(previous);
            // The flag must drop on failure too, or later clicks on buy and select would be
            // ignored.
            if (LobbyMapsManager* list = self.Get()) list->SetBusy(false);
            HideLoading();
            ShopFeedback::Notice(ShopFeedback::kSomethingWentWrong);
        });
}
