#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"

// The menu's customise panel: its four tabs, the confirm dialog, the button colours, the get-Quazels
// panel and the preview revert. The first instance registers. While a purchase, equip or selection
// is being saved the lists ignore their buttons (isTransactionInProgress).
class ShopManager : public engine::Behaviour {
public:
    static engine::Ref<ShopManager>& Instance();

    engine::Ref<View> hairColorContent, eyeColorContent, skinColorContent, outfitPatternContent;
    std::vector<engine::Ref<View>> shopContents;
    engine::Ref<engine::Button> hairColorContentButton, eyeColorContentButton, skinColorContentButton,
        outfitPatternContentButton;
    std::vector<engine::Ref<engine::Button>> shopButtons;
    engine::Ref<View> scrollRect;  // the scroll view whose content follows the tab (its shown content)
    engine::Color equipButtonColor, equippedButtonColor, freeButtonColor, buyButtonColor;
    engine::Ref<View> confirmPurchasePanel;
    engine::Ref<engine::Text> descriptionText;
    engine::Ref<engine::Button> confirmPurchaseButton;
    std::string description = "Do you want to buy this for";
    engine::Ref<View> getQuazelsPanel;
    engine::Event<> onFallbackToActiveColor;
    bool isTransactionInProgress = false;

    void Awake() override;

    void OnCustomizePanelOpen();
    void OnCustomizePanelClose();
    void OpenHairColorContent();
    void OpenEyeColorContent();
    void OpenSkinColorContent();
    void OpenOutfitPatternContent();
    void ButtonStatus(bool interactable);
    void ViewStatus(bool shown);
    void ShowConfirmPurchasePanel(int price);
    void AddConfirmButtonListener(std::function<void()> action);
    void HideConfirmPurchasePanel();
    void OpenQuazelsPanel();

    // A list's purchase: "Not enough Quazels!" and the get-Quazels panel when the balance is short
    // (checked again at confirm), otherwise the confirm dialog, then the loading screen and one save
    // of the wallet and the owned list (CurrencyManager::Purchase). The lists' buttons are ignored
    // until it ends; `success` or `failure` runs after the loading screen is hidden.
    void BuyWithConfirm(int price, const std::string& ownedKey, std::function<void()> addItem,
                        std::function<void()> removeItem, std::function<void()> success,
                        std::function<void()> failure);
    void OnNotEnoughQuazels();

private:
    void ChangeContent();
    void OpenContent(engine::Ref<engine::Button>& button, engine::Ref<View>& content);
};
