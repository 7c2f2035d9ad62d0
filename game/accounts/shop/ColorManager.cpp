/*
 * Runs a shop list of colours in which each row can be previewed, bought, equipped or unequipped.
 * Start builds the rows first and applies the player's data once it is loaded, because
 * SetButtonMode needs existing rows. Clicks go out as a confirmed purchase or a save of the
 * equipped id, and rows change mode only when the callback reports success. The ShopManager's
 * isTransactionInProgress flag keeps a second action from starting meanwhile. An index means the
 * catalogue entry throughout, even after rows have moved on screen.
 */
#include "game/accounts/shop/ColorManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/log/Log.h"
#include "game/accounts/shop/ShopFeedback.h"
#include "game/accounts/shop/ShopRow.h"

namespace {

using ShopFeedback::ClickSound;
using ShopFeedback::HideLoading;
using ShopFeedback::ShowLoading;

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

void ColorManager::Start() {
    shopManager = ShopManager::Instance();
    databaseHandler = DatabaseHandler::Instance();
    // When the shop asks for a fallback, an open preview gives way to the equipped colour.
    if (ShopManager* shop = shopManager.Get())
        shop->onFallbackToActiveColor.Add(this, [this] { OnCloseCustomizePanel(); });
    InitializeShopUI();
    DatabaseHandler* db = databaseHandler.Get();
    if (!db) return;
    if (db->isDataLoaded)
        InitializeUIWithData();
    else
        db->onDataLoaded.Add(this, [this] { InitializeUIWithData(); });
}

void ColorManager::InitializeShopUI() {
    engine::GameObject* content = colorContent.Get();
    if (!content || !app().HasTemplate(colorUITemplate)) return;
    ShopManager* shop = shopManager.Get();
    colorUIObjectList.clear();
    modes_.clear();
    for (int i = 0; i < EntryCount(); ++i) {
        engine::GameObject& row =
            app().Instantiate(colorUITemplate, {}, engine::Quaternion::identity(), &content->transform());
        PaintSwatch(row, i);
        if (engine::Button* action = ShopRow::ActionButton(row)) {
            // The captured i is the entry index, not the row's place on screen, so it stays right
            // when SetButtonMode moves rows.
            action->onClick.Add(this, [this, i] { OnBuyColorButtonClicked(i); });
            const int price = EntryPrice(i);
            if (price <= 0 && shop)
                if (auto* image = action->GetComponent<engine::Image>()) image->color = shop->freeButtonColor;
            ShopRow::SetActionLabel(row, ShopRow::PriceLabel(price));
        }
        // The preview button only changes the colour shown; the equipped id stays as it was.
        if (engine::GameObject* preview = ShopRow::Child(row, 2))
            if (auto* button = preview->GetComponent<engine::Button>())
                button->onClick.Add(this, [this, i] {
                    ClickSound();
                    ChangeColor(i);
                });
        // Both lists grow together, so one index serves the row and its mode.
        colorUIObjectList.emplace_back(row);
        modes_.push_back(BUTTON_MODE::PURCHASABLE);
    }
}

bool ColorManager::IsOwned(const std::string& id) {
    const std::vector<std::string>& owned = OwnedIds();
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

void ColorManager::InitializeUIWithData() {
    // Owned rows are set to EQUIP first, and the equipped one is then raised to EQUIPPED; in the
    // reverse order it would be set back.
    UnEquipPurchasedColors();
    const std::string id = EquippedId();
    if (IsBlank(id)) return;
    const int index = GetIndexWithID(id);
    if (index < 0) {
        app().log().Info("INVALID ID FOUND! " + id);
        return;
    }
    if (IsOwned(id)) {
        SetButtonMode(index, BUTTON_MODE::EQUIPPED);
        ChangeColor(index);
        return;
    }
    app().log().Info("PLAYER DOES NOT OWN THE ID");
    // An equipped id missing from the owned list is cleared and saved, so it does not return at
    // the next load.
    EquippedId().clear();
    if (DatabaseHandler* db = databaseHandler.Get()) db->SaveEquippedData();
}

void ColorManager::UnEquipPurchasedColors() {
    // Each call moves its row to the top, so counting down keeps owned rows in catalogue order.
    // With entries 1 and 3 owned, 3 goes up first and 1 then lands above it.
    for (int i = EntryCount() - 1; i >= 0; --i)
        if (IsOwned(EntryId(i))) SetButtonMode(i, BUTTON_MODE::EQUIP);
}

void ColorManager::SetButtonMode(int index, BUTTON_MODE mode) {
    if (index < 0 || static_cast<size_t>(index) >= colorUIObjectList.size()) return;
    engine::GameObject* row = colorUIObjectList[index].Get();
    if (!row) return;
    modes_[index] = mode;
    engine::Button* action = ShopRow::ActionButton(*row);
    if (!action) return;
    // Earlier listeners must go first, or one click would run the old mode's action as well as the
    // new one.
    action->onClick.Clear();
    ShopManager* shop = shopManager.Get();
    auto* image = action->GetComponent<engine::Image>();
    if (mode == BUTTON_MODE::EQUIPPED) {
        if (image && shop) image->color = shop->equippedButtonColor;
        ShopRow::SetActionLabel(*row, "EQUIPPED");
        action->onClick.Add(this, [this, index] { OnUnEquipButtonClicked(index); });
    } else if (mode == BUTTON_MODE::EQUIP) {
        if (image && shop) image->color = shop->equipButtonColor;
        ShopRow::SetActionLabel(*row, "EQUIP");
        action->onClick.Add(this, [this, index] { OnEquipColorButtonClicked(index); });
    } else {
        action->onClick.Add(this, [this, index] { OnBuyColorButtonClicked(index); });
        // A purchasable row keeps its label, colour and place; only its listener and mode are set.
        return;
    }
    // The row set last stands at the top, which puts the equipped one there when it follows
    // UnEquipPurchasedColors.
    row->transform().SetAsFirstSibling();
}

ColorManager::BUTTON_MODE ColorManager::ButtonMode(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= modes_.size()) return BUTTON_MODE::PURCHASABLE;
    return modes_[index];
}

bool ColorManager::Busy() const {
    const ShopManager* shop = shopManager.Get();
    return shop && shop->isTransactionInProgress;
}

void ColorManager::SetBusy(bool busy) {
    if (ShopManager* shop = shopManager.Get()) shop->isTransactionInProgress = busy;
}

void ColorManager::OnBuyColorButtonClicked(int index) {
    ShopManager* shop = shopManager.Get();
    if (!shop || Busy() || index < 0 || index >= EntryCount()) return;
    ShopFeedback::ClickSound();
    const std::string id = EntryId(index);
    // Ownership is noted before the purchase adds the id. If the save then fails, an item owned
    // beforehand is not removed by the undo.
    const bool alreadyOwned = IsOwned(id);
    engine::Ref<ColorManager> self(*this);
    shop->BuyWithConfirm(
        EntryPrice(index), OwnedKey(),
        [self, id] {
            if (ColorManager* list = self.Get()) Database::ShopItems::AddOnce(list->OwnedIds(), id);
        },
        [self, id, alreadyOwned] {
            ColorManager* list = self.Get();
            if (!list || alreadyOwned) return;
            auto& owned = list->OwnedIds();
            owned.erase(std::remove(owned.begin(), owned.end(), id), owned.end());
        },
        [self, index] {
            if (ColorManager* list = self.Get()) list->OnTransactionSuccess(index);
        },
        [self] {
            if (ColorManager* list = self.Get()) list->OnTransactionFailed();
        });
}

void ColorManager::OnEquipColorButtonClicked(int index) {
    if (Busy() || index < 0 || index >= EntryCount()) return;
    ClickSound();
    ShowLoading("Equipping");
    // The flag stays up until the save reports back; both the success and the failure path lower
    // it.
    SetBusy(true);
    engine::Ref<ColorManager> self(*this);
    SaveEquipStatus(
        EntryId(index),
        [self, index] {
            if (ColorManager* list = self.Get()) list->OnEquipSuccess(index);
        },
        [self] {
            if (ColorManager* list = self.Get()) list->OnEquipFailed();
        });
}

void ColorManager::OnUnEquipButtonClicked(int index) {
    if (Busy()) return;
    ClickSound();
    ShowLoading("UnEquipping");
    SetBusy(true);
    engine::Ref<ColorManager> self(*this);
    // An empty id stands for nothing equipped. On success the row returns to EQUIP and ChangeColor
    // gets -1, the same value used elsewhere when no id is equipped.
    SaveEquipStatus(
        "",
        [self, index] {
            ColorManager* list = self.Get();
            if (!list) return;
            list->SetBusy(false);
            list->SetButtonMode(index, BUTTON_MODE::EQUIP);
            list->ChangeColor(-1);
            HideLoading();
        },
        [self] {
            if (ColorManager* list = self.Get()) list->OnEquipFailed();
        });
}

void ColorManager::SaveEquipStatus(const std::string& id, Action success, Action failure) {
    DatabaseHandler* db = databaseHandler.Get();
    if (!db) {
        if (failure) failure();
        return;
    }
    // This has to be a copy taken before the next line, since EquippedId gives access to the
    // stored text itself.
    const std::string previous = EquippedId();
    // SaveEquippedData receives no id, so the new one must be in memory before the call.
    EquippedId() = id;
    engine::Ref<ColorManager> self(*this);
    db->SaveEquippedData(std::move(success), [self, previous, failure] {
        // The stored record still holds the old id: memory follows it.
        if (ColorManager* list = self.Get()) list->EquippedId() = previous;
        if (failure) failure();
    });
}

void ColorManager::ChangeToEquippedOrDefaultColor(const std::string& equippedId,
                                                  const std::string& activeId) {
    if (IsBlank(equippedId)) {
        ChangeColor(-1);
        return;
    }
    // Nothing is redone when the equipped colour is already active. An equipped id the catalogue
    // lacks yields -1, as for a blank one.
    if (equippedId != activeId) ChangeColor(GetIndexWithID(equippedId));
}

void ColorManager::OnCloseCustomizePanel() {
    // At -1 no entry is active, so there is no preview to undo.
    if (activeColorIndex == -1) return;
    const std::string activeId =
        activeColorIndex >= 0 && activeColorIndex < EntryCount() ? EntryId(activeColorIndex) : std::string();
    ChangeToEquippedOrDefaultColor(EquippedId(), activeId);
}

void ColorManager::OnNotEnoughQuazels() {
    if (ShopManager* shop = shopManager.Get()) shop->OnNotEnoughQuazels();
}

void ColorManager::OnTransactionSuccess(int index) {
    // A new item is owned but not worn, so its row offers EQUIP and moves to the top.
    SetButtonMode(index, BUTTON_MODE::EQUIP);
    ShopFeedback::Notice("Purchase Success!");
}

void ColorManager::OnTransactionFailed() {
    ShopFeedback::Notice(ShopFeedback::kSomethingWentWrong);
}

void ColorManager::OnEquipSuccess(int index) {
    SetBusy(false);
    HideLoading();
    // This also takes EQUIPPED away from the row that held it before, leaving one row to be marked
    // next.
    UnEquipPurchasedColors();
    SetButtonMode(index, BUTTON_MODE::EQUIPPED);
    ChangeColor(index);
}

// No row needs restoring: modes change only on success, and SaveEquipStatus has already put the
// old id back if the save failed.
void ColorManager::OnEquipFailed() {
    SetBusy(false);
    HideLoading();
    ShopFeedback::Notice(ShopFeedback::kSomethingWentWrong);
}

void ColorManager::OnActionButtonClicked() {
    ClickSound();
}
