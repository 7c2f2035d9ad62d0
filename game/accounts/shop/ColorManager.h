#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/accounts/shop/ShopManager.h"

// One list of the customise panel: a row per catalogue entry of its kind, to buy, equip, unequip
// and preview. The four kinds (ColorManagers.h) differ only in the bindings below.
class ColorManager : public engine::Behaviour {
public:
    enum class BUTTON_MODE { PURCHASABLE = 0, EQUIP = 1, EQUIPPED = 2 };
    using Action = std::function<void()>;

    std::string colorUITemplate;  // the row template's name
    engine::Ref<engine::GameObject> colorContent;
    engine::Ref<DatabaseHandler> databaseHandler;
    engine::Ref<ShopManager> shopManager;
    std::vector<engine::Ref<engine::GameObject>> colorUIObjectList;
    int activeColorIndex = -1;

    void Start() override;

    virtual void InitializeShopUI();
    virtual void InitializeUIWithData();
    virtual void OnBuyColorButtonClicked(int index);
    virtual void OnEquipColorButtonClicked(int index);
    virtual void OnUnEquipButtonClicked(int index);
    virtual int GetIndexWithID(const std::string& id) const = 0;
    virtual void ChangeColor(int index) = 0;
    virtual void UnEquipPurchasedColors();
    // Sets the kind's equipped id and saves "equipped_data"; a failed save puts the old id back.
    virtual void SaveEquipStatus(const std::string& id, Action success, Action failure);
    virtual void OnCloseCustomizePanel();

    void SetButtonMode(int index, BUTTON_MODE mode);
    BUTTON_MODE ButtonMode(int index) const;
    void ChangeToEquippedOrDefaultColor(const std::string& equippedId, const std::string& activeId);
    void OnNotEnoughQuazels();
    void OnTransactionSuccess(int index);
    void OnTransactionFailed();
    void OnEquipSuccess(int index);
    void OnEquipFailed();
    void OnActionButtonClicked();

protected:
    // The kind's bindings.
    virtual int EntryCount() const = 0;
    virtual const std::string& EntryId(int index) const = 0;
    virtual int EntryPrice(int index) const = 0;
    virtual void PaintSwatch(engine::GameObject& row, int index) const = 0;
    virtual std::vector<std::string>& OwnedIds() = 0;
    virtual std::string& EquippedId() = 0;
    virtual const char* OwnedKey() const = 0;

    bool IsOwned(const std::string& id);

private:
    bool Busy() const;
    void SetBusy(bool busy);
    std::vector<BUTTON_MODE> modes_;
};
