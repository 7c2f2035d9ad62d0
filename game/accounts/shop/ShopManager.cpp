/*
 * Switches the tabs of the customise panel and runs the purchase dialog shared by the shop lists.
 * A list passes a price and callbacks to BuyWithConfirm, which checks the balance, asks the
 * player, checks again and hands the work to the wallet. isTransactionInProgress is the lock
 * shared with the lists: it is raised just before the wallet call and released before the success
 * or failure callback runs.
 */
#include "game/accounts/shop/ShopManager.h"

#include <algorithm>

#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/economy/CurrencyManager.h"
#include "game/accounts/shop/ShopFeedback.h"
#include "game/app/DiscordController.h"
#include "game/app/Registration.h"

engine::Ref<ShopManager>& ShopManager::Instance() {
    return engine::App::Current().Instance<ShopManager>();
}

void ShopManager::Awake() {
    RegisterFirstInstance(*this);
}

void ShopManager::OnCustomizePanelOpen() {
    if (auto* presence = DiscordController::Instance().Get())
        presence->ChangeActivity(DiscordController::PLAYER_STATES::Customizing_Character);
}

void ShopManager::OnCustomizePanelClose() {
    // Closing the panel and switching tabs raise the same event, so its listeners run in both
    // cases.
    onFallbackToActiveColor.Raise();
    if (auto* presence = DiscordController::Instance().Get())
        presence->ChangeActivity(DiscordController::PLAYER_STATES::In_Menu);
}

void ShopManager::OpenHairColorContent() {
    OpenContent(hairColorContentButton, hairColorContent);
}
void ShopManager::OpenEyeColorContent() {
    OpenContent(eyeColorContentButton, eyeColorContent);
}
void ShopManager::OpenSkinColorContent() {
    OpenContent(skinColorContentButton, skinColorContent);
}
void ShopManager::OpenOutfitPatternContent() {
    OpenContent(outfitPatternContentButton, outfitPatternContent);
}

void ShopManager::OpenContent(engine::Ref<engine::Button>& button, engine::Ref<View>& content) {
    // Must come first: it enables every tab and hides every view, which would undo the lines
    // below. Going from hair to eyes, the hair tab becomes clickable again and the eye tab is then
    // disabled.
    ChangeContent();
    if (auto* tab = button.Get()) tab->interactable = false;
    scrollRect = content;
    if (auto* view = content.Get()) view->Show();
}

void ShopManager::ChangeContent() {
    ButtonStatus(true);
    ViewStatus(false);
    onFallbackToActiveColor.Raise();
}

void ShopManager::ButtonStatus(bool interactable) {
    for (auto& button : shopButtons)
        if (auto* tab = button.Get()) tab->interactable = interactable;
}

void ShopManager::ViewStatus(bool shown) {
    for (auto& content : shopContents) {
        View* view = content.Get();
        if (!view) continue;
        if (shown)
            view->Show();
        else
            view->Hide();
    }
}

void ShopManager::ShowConfirmPurchasePanel(int price) {
    if (auto* text = descriptionText.Get())
        text->text = description + " <sprite=0> " + std::to_string(price) + "?";
    if (auto* panel = confirmPurchasePanel.Get()) panel->Show();
}

void ShopManager::AddConfirmButtonListener(std::function<void()> action) {
    engine::Button* button = confirmPurchaseButton.Get();
    if (!button) return;
    // A dialog left unconfirmed may still have its action attached; without this, one click could
    // buy the earlier item as well.
    button->onClick.Clear();
    button->onClick.Add(this, std::move(action));
}

void ShopManager::HideConfirmPurchasePanel() {
    if (auto* button = confirmPurchaseButton.Get()) button->onClick.Clear();
    if (auto* panel = confirmPurchasePanel.Get()) panel->Hide();
}

void ShopManager::OpenQuazelsPanel() {
    if (auto* panel = getQuazelsPanel.Get()) panel->Show();
}

void ShopManager::OnNotEnoughQuazels() {
    ShopFeedback::Notice("Not enough Quazels!");
    OpenQuazelsPanel();
}

void ShopManager::BuyWithConfirm(int price, const std::string& ownedKey, std::function<void()> addItem,
                                 std::function<void()> removeItem, std::function<void()> success,
                                 std::function<void()> failure) {
    if (isTransactionInProgress) return;
    // A negative price becomes 0, so a purchase cannot add to the balance.
    price = std::max(price, 0);
    DatabaseHandler* db = DatabaseHandler::Instance().Get();
    // Missing records are treated like too small a balance.
    if (!db || !db->currencyObject.CanSpendQuazels(price)) {
        OnNotEnoughQuazels();
        return;
    }
    ShowConfirmPurchasePanel(price);
    // Everything is captured by value, because the click comes after this call has returned and
    // its arguments are gone.
    AddConfirmButtonListener([this, price, ownedKey, addItem, removeItem, success, failure] {
        HideConfirmPurchasePanel();
        DatabaseHandler* records = DatabaseHandler::Instance().Get();
        CurrencyManager* wallet = CurrencyManager::Instance().Get();
        // The balance may have changed while the dialog was open.
        if (!records || !wallet || !records->currencyObject.CanSpendQuazels(price)) {
            OnNotEnoughQuazels();
            return;
        }
        // The check at the top covers only the opening of the dialog; another action may have
        // started since.
        if (isTransactionInProgress) return;
        // Raised before the wallet call, so a callback that runs at once still finds it set and
        // can clear it.
        isTransactionInProgress = true;
        ShopFeedback::ShowLoading("Purchasing");
        engine::Ref<ShopManager> self(*this);
        // Both outcomes pass through here. The lock is released before the callback, which may
        // therefore start a new action, and an empty callback is skipped.
        auto finish = [self](const std::function<void()>& then) {
            if (ShopManager* shop = self.Get()) shop->isTransactionInProgress = false;
            ShopFeedback::HideLoading();
            if (then) then();
        };
        wallet->Purchase(
            price, ownedKey, addItem, removeItem, [finish, success] { finish(success); },
            [finish, failure] { finish(failure); });
    });
}
