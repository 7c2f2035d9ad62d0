/*
 * Tests the menu shop from a button press to the stored record. ShopWorld loads the records first
 * and then builds the catalogue, preview character, shop, wallet and balance text; a test adds a
 * list, presses a row's button, confirms, and steps until the transaction has ended. Results are
 * checked in memory, on the rows and in the cloud, since a purchase or selection must change all
 * of them or none. The wallet tests skip the list and call CurrencyManager directly, and
 * LobbyMapWorld reuses the same setup for the lobby maps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/accounts/MenuEconomy.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/accounts/LobbyHandler.h"
#include "game/accounts/cosmetics/CosmeticsData.h"
#include "game/accounts/cosmetics/MaterialModifier.h"
#include "game/accounts/economy/CurrencyManager.h"
#include "game/accounts/shop/ColorManagers.h"
#include "game/accounts/shop/LobbyMapsManager.h"
#include "game/accounts/shop/ShopManager.h"
#include "game/app/ui/Toast.h"
#include "tests/accounts/AccountsWorld.h"

namespace {

using accountstest::Await;
using accountstest::ClientWorld;
using Mode = ColorManager::BUTTON_MODE;

// A signed-in player's menu: records, wallet, shop panel services, catalogue of six hair colours
// (entry i costs 10 x i) and the preview character.
struct ShopWorld : ClientWorld {
    // These pointers refer to components owned by the app's objects, so they are valid only while
    // this world exists.
    DatabaseHandler* records = nullptr;
    ShopManager* shop = nullptr;
    CurrencyManager* wallet = nullptr;
    engine::Text* balance = nullptr;

    // The stored texts are in place before the records load, so the shop first runs with the
    // player's data. Passing nothing gives a new player with 100 Quazels and no items.
    explicit ShopWorld(const std::map<std::string, std::string>& stored = {}) {
        records = &SignedInRecords(stored);
        content::RegisterShopTemplates(app);
        engine::GameObject& catalogue = app.CreateGameObject("CosmeticsData");
        auto& data = catalogue.AddComponent<CosmeticsData>();
        for (int i = 0; i < 6; ++i)
            data.hairColors.push_back(
                {{"HC#" + std::to_string(i), "Hair", engine::Color(0.1f * i, 0, 0), 10 * i}});
        app.CreateGameObject("Preview").AddComponent<MaterialModifier>();
        engine::GameObject& ui = app.CreateGameObject("Shop");
        shop = &ui.AddComponent<ShopManager>();
        // The lists share this one confirm button: a press on a row's buy button prepares the
        // purchase, and a click here carries it out.
        shop->confirmPurchaseButton = engine::Ref<engine::Button>(
            app.CreateGameObject("Confirm", &ui.transform()).AddComponent<engine::Button>());
        wallet = &ui.AddComponent<CurrencyManager>();
        balance = &app.CreateGameObject("Balance", &ui.transform()).AddComponent<engine::Text>();
        // Registers the text with the wallet, so that the tests can compare the shown balance with
        // the stored one.
        wallet->quazelsText.emplace_back(*balance);
        Step(2);
    }
    // Adds the hair list to the running world. The template and the container are assigned before
    // the step, because the rows are built from them. Each call creates a new list, so a test
    // calls it once.
    HairColorManager& HairList() {
        engine::GameObject& holder = app.CreateGameObject("HairList");
        auto& list = holder.AddComponent<HairColorManager>();
        list.colorUITemplate = content::kColorRowTemplate;
        list.colorContent = engine::Ref<engine::GameObject>(app.CreateGameObject("Rows"));
        Step();
        return list;
    }
    void Confirm() { shop->confirmPurchaseButton->Click(); }
    // False while a save is under way. It is also true before anything has started, so it is
    // meaningful only after a transaction was begun.
    bool Settled() { return !shop->isTransactionInProgress; }
    // The rows' catalogue indexes in their on-screen order.
    static std::vector<int> Order(ColorManager& list) {
        // colorUIObjectList stays in catalogue order while the rows change place on screen. Each
        // child is therefore matched by address to its index: with row 5 on top, the result starts
        // with 5.
        std::vector<int> order;
        engine::Transform& rows = list.colorContent->transform();
        for (int i = 0; i < rows.childCount(); ++i)
            for (size_t j = 0; j < list.colorUIObjectList.size(); ++j)
                if (&list.colorUIObjectList[j]->transform() == rows.GetChild(i)) order.push_back(int(j));
        return order;
    }
};

TEST(Shop, OwnedRowsComeFirstWithTheEquippedOneOnTopAndABuyMovesToTheTop) {
    ShopWorld world({{"shopItem_HairColor", R"({"HairColorsOwned":["HC#2","HC#5"]})"},
                     {"equipped_data", R"({"HairColorId":"HC#5"})"}});
    HairColorManager& list = world.HairList();
    // Row 5 is equipped and comes first, then 2, which is owned, and then the rest in catalogue
    // order.
    EXPECT_EQ(ShopWorld::Order(list), (std::vector<int>{5, 2, 0, 1, 3, 4}));
    EXPECT_EQ(list.ButtonMode(5), Mode::EQUIPPED);
    EXPECT_EQ(list.activeColorIndex, 5);

    list.OnBuyColorButtonClicked(3);
    world.Confirm();
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    // The bought row goes above even the equipped one. It stays at EQUIP, because buying does not
    // put it on.
    EXPECT_EQ(ShopWorld::Order(list), (std::vector<int>{3, 5, 2, 0, 1, 4}));
    EXPECT_EQ(list.ButtonMode(3), Mode::EQUIP);
    // Entry 3 costs 30, and 100 - 30 leaves 70.
    EXPECT_EQ(world.records->currencyObject.Quazels, 70);
    EXPECT_EQ(world.balance->text, "70");
    EXPECT_EQ(Toast::currentText(), "Purchase Success!");
    // Wallet and owned list were stored together, in one save.
    ASSERT_EQ(world.cloud->sent.size(), 1u);
    // Two keys in a single save mean that the debit and the item are stored together or not at
    // all; separate saves could charge the player without giving the item.
    EXPECT_EQ(world.cloud->sent[0].size(), 2u);
    EXPECT_EQ(world.Stored().at("currency"), R"({"Quazels":70})");
    // The new id is appended, so the earlier order of the owned ids is kept.
    EXPECT_EQ(world.Stored().at("shopItem_HairColor"), R"({"HairColorsOwned":["HC#2","HC#5","HC#3"]})");
}

TEST(Shop, AFailedPurchaseSaveLeavesBalanceAndItemsUnchangedInMemoryAndStored) {
    ShopWorld world;
    HairColorManager& list = world.HairList();
    // Makes just the next save fail; the later save in this test goes through again.
    world.cloud->failNextSaves = 1;
    list.OnBuyColorButtonClicked(4);
    world.Confirm();
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    EXPECT_EQ(Toast::currentText(), "Something went wrong!");
    EXPECT_EQ(world.records->currencyObject.Quazels, 100);
    EXPECT_TRUE(world.records->hairColorObject.HairColorsOwned.empty());
    EXPECT_EQ(list.ButtonMode(4), Mode::PURCHASABLE);
    EXPECT_EQ(world.balance->text, "100");
    EXPECT_TRUE(world.Stored().empty()) << "nothing half-stored";

    // The next save of the list does not smuggle the failed item in.
    world.records->SaveHairColorData();
    ASSERT_TRUE(world.StepUntil([&] { return world.Stored().count("shopItem_HairColor") == 1; }));
    // Storing the whole list shows what memory held. An id left behind by the failed purchase
    // would appear here and give the item away for nothing.
    EXPECT_EQ(world.Stored().at("shopItem_HairColor"), R"({"HairColorsOwned":[]})");
}

TEST(Shop, ConfirmChecksTheBalanceAgainAndAnExactBalanceIsEnough) {
    ShopWorld world;
    HairColorManager& list = world.HairList();
    // The price is checked twice, when the dialog opens and on confirmation, because the balance
    // can change while the dialog is open.
    list.OnBuyColorButtonClicked(5);             // 50 of 100: the dialog opens
    world.records->currencyObject.Quazels = 40;  // spent elsewhere meanwhile
    world.Confirm();
    world.Step(2);
    EXPECT_EQ(Toast::currentText(), "Not enough Quazels!");
    // The refusal happens before any save, so nothing was sent and the 40 are untouched.
    EXPECT_TRUE(world.cloud->sent.empty());
    EXPECT_EQ(world.records->currencyObject.Quazels, 40);

    // 50 against a price of 50: equality is enough, and the balance ends at exactly 0.
    world.records->currencyObject.Quazels = 50;
    list.OnBuyColorButtonClicked(5);
    world.Confirm();
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    EXPECT_EQ(world.records->currencyObject.Quazels, 0);
    EXPECT_EQ(list.ButtonMode(5), Mode::EQUIP);

    // A negative price in the content is free, never a gain.
    CosmeticsData::Instance()->hairColors[1].price = -5;
    list.OnBuyColorButtonClicked(1);
    world.Confirm();
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    // Subtracting -5 as it stands would turn 0 into 5. The price counts as 0 instead, and the item
    // is still granted.
    EXPECT_EQ(world.records->currencyObject.Quazels, 0);
    EXPECT_EQ(list.ButtonMode(1), Mode::EQUIP);
}

TEST(Shop, ButtonsAreIgnoredWhileATransactionIsSaved) {
    ShopWorld world;
    HairColorManager& list = world.HairList();
    list.OnBuyColorButtonClicked(1);
    world.Confirm();
    // Checked without a step in between: the flag must be up as soon as Confirm returns, or a
    // second press in the same frame would get through.
    ASSERT_TRUE(world.shop->isTransactionInProgress);
    list.OnBuyColorButtonClicked(2);
    world.Confirm();  // the confirm of the first dialog was consumed; nothing more may start
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    // Further steps after the first transaction, so that a second one which was merely queued
    // would also show.
    world.Step(3);
    // Entry 1 costs 10, so 90 remain. Had entry 2 been accepted as well, 20 more would be gone and
    // there would be a second save.
    EXPECT_EQ(world.records->currencyObject.Quazels, 90) << "charged once";
    EXPECT_EQ(world.cloud->sent.size(), 1u);
}

TEST(Shop, EquipSwapsTheEquippedRowAndAFailedSaveRollsBack) {
    ShopWorld world({{"shopItem_HairColor", R"({"HairColorsOwned":["HC#1","HC#2"]})"},
                     {"equipped_data", R"({"HairColorId":"HC#1"})"}});
    HairColorManager& list = world.HairList();
    // Index 2 is HC#2, which is owned but not worn. Equipping it must also set row 1 back to
    // EQUIP, since one hair colour is worn at a time.
    list.OnEquipColorButtonClicked(2);
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    EXPECT_EQ(list.ButtonMode(2), Mode::EQUIPPED);
    EXPECT_EQ(list.ButtonMode(1), Mode::EQUIP);
    EXPECT_EQ(world.records->equippedDataObject.HairColorId, "HC#2");

    world.cloud->failNextSaves = 1;
    list.OnEquipColorButtonClicked(1);
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    EXPECT_EQ(Toast::currentText(), "Something went wrong!");
    // The stored record still says HC#2, so memory returns to it after the failed save; otherwise
    // the menu would show HC#1 until the next load.
    EXPECT_EQ(world.records->equippedDataObject.HairColorId, "HC#2") << "memory follows the stored record";
    EXPECT_EQ(list.ButtonMode(2), Mode::EQUIPPED);

    // Taking an item off goes through a save too, so a failure must put HC#2 back instead of
    // leaving the field empty.
    world.cloud->failNextSaves = 1;
    list.OnUnEquipButtonClicked(2);
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    EXPECT_EQ(world.records->equippedDataObject.HairColorId, "HC#2");
}

TEST(Shop, AnUnownedEquippedIdIsClearedAndSavedOnceAndThePreviewRevertsOnClose) {
    // The equipped record names HC#3, but no owned list is stored, so the id has nothing to back
    // it.
    ShopWorld world({{"equipped_data", R"({"HairColorId":"HC#3"})"}});
    HairColorManager& list = world.HairList();
    // The list repairs the record on its own, without a button press, and sends one save for it.
    ASSERT_TRUE(world.StepUntil([&] { return world.cloud->sent.size() == 1; }));
    EXPECT_EQ(world.records->equippedDataObject.HairColorId, "");
    MaterialModifier& preview = *MaterialModifier::Instance();
    const engine::Color original = preview.originalMaterialColors[MaterialModifier::HAIR_MAT_INDEX];
    // Changes just the preview's colour. Nothing is bought or equipped, so closing the panel has
    // to undo it.
    list.ChangeColor(4);
    EXPECT_NE(preview.materialColors[MaterialModifier::HAIR_MAT_INDEX], original);
    world.shop->OnCustomizePanelClose();
    EXPECT_EQ(preview.materialColors[MaterialModifier::HAIR_MAT_INDEX], original)
        << "back to the default look";
    // -1 means that no row is active, as nothing is equipped after the repair.
    EXPECT_EQ(list.activeColorIndex, -1);
}

TEST(Wallet, ASpendThatFailsToSaveIsRefundedAndAFaultAfterAStoredSpendIsNot) {
    ShopWorld world;
    bool failed = false;
    world.cloud->failNextSaves = 1;
    // The debit is refunded when the save fails, so memory and the shown balance both return to
    // 100.
    world.wallet->SpendQuazels(30, {}, [&] { failed = true; });
    ASSERT_TRUE(world.StepUntil([&] { return failed; }));
    EXPECT_EQ(world.records->currencyObject.Quazels, 100);
    EXPECT_EQ(world.balance->text, "100");

    // This failure action would set the flag back to false. The flag is still true from the first
    // spend, so it keeps that value only if the action does not run.
    world.wallet->SpendQuazels(
        30, [] { throw std::runtime_error("caller fault"); }, [&] { failed = false; });
    // The first spend never reached the store, so a currency key appearing now comes from this
    // one.
    ASSERT_TRUE(world.StepUntil([&] { return world.Stored().count("currency") == 1; }));
    // Leaves time for a wrong refund to show before the balance is checked.
    world.Step(2);
    EXPECT_TRUE(failed) << "no failure action after a stored save";
    EXPECT_EQ(world.records->currencyObject.Quazels, 70) << "the stored debit is not refunded";
}

TEST(Wallet, AGainCountsUpAfterTheCoinsFlyAndASecondGainRestartsFromTheSettledValue) {
    ShopWorld world;
    std::vector<engine::GameObject*> coins;
    // Three coin objects stand in for the flying images, and the wallet shows and hides them by
    // itself.
    for (int i = 0; i < 3; ++i) {
        coins.push_back(&world.app.CreateGameObject("Coin"));
        world.wallet->quazelsImage.emplace_back(*coins.back());
    }
    world.wallet->AddQuazels(50);
    world.Step(1);
    EXPECT_TRUE(coins[2]->activeSelf());
    // With the step before it, this makes 1.82 s, just short of the point where counting starts,
    // so the text still shows the old 100.
    for (int i = 0; i < 90; ++i) world.Step();  // 1.8 s
    EXPECT_EQ(world.balance->text, "100") << "counting starts 1.9 s after the gain";
    world.wallet->AddQuazels(50);
    for (int i = 0; i < 96; ++i) world.Step();  // 1.92 s
    // 1.92 s after the second gain, counting has barely begun. The range is wide because the exact
    // number depends on the step; a restart from a wrong value or a jump straight to the end would
    // fall outside it.
    const int midway = std::stoi(world.balance->text);
    EXPECT_GE(midway, 100);
    EXPECT_LT(midway, 200);
    for (int i = 0; i < 60; ++i) world.Step();
    // 100 + 50 + 50: restarting the animation must not lose the first gain.
    EXPECT_EQ(world.balance->text, "200");
    EXPECT_EQ(world.wallet->currentQuazels, 200);
    EXPECT_FALSE(coins[0]->activeSelf()) << "the coins hide when they land";
}

// The lobby-map list over three maps: the free default and two priced ones.
struct LobbyMapWorld : ShopWorld {
    using ShopWorld::ShopWorld;
    // The LobbyHandler is created first, because the map list passes the selected lobby's name to
    // it. The map data and the row template are set before the step that builds the rows.
    LobbyMapsManager& Maps() {
        engine::GameObject& holder = app.CreateGameObject("LobbyHandler");
        holder.AddComponent<LobbyHandler>();
        auto& maps = app.CreateGameObject("Maps").AddComponent<LobbyMapsManager>();
        maps.lobbyMaps = {{"LM#1", "Classic Lobby", "classic", 0},
                          {"LM#2", "Beach Lobby", "beach", 40},
                          {"LM#3", "Snow Lobby", "snow", 80}};
        maps.lobbyMapListUITemplate = content::kLobbyMapRowTemplate;
        maps.lobbyMapListContent = engine::Ref<engine::GameObject>(app.CreateGameObject("MapRows"));
        Step();
        return maps;
    }
};

TEST(LobbyMaps, ANewPlayerOwnsAndSelectsTheDefaultThenBuysAndSelectsAnother) {
    LobbyMapWorld world;
    LobbyMapsManager& maps = world.Maps();
    // Waits for two stored keys: the list of owned maps and the record holding the selection.
    // Unlike the hair list, the map list gives a new player its free default and saves that.
    ASSERT_TRUE(world.StepUntil([&] { return world.Stored().size() == 2; }));
    EXPECT_EQ(world.Stored().at("shopItem_LobbyMap"), R"({"LobbyMapsOwned":["LM#1"]})");
    EXPECT_EQ(maps.ButtonMode(0), LobbyMapsManager::BUTTON_MODE::SELECTED);
    EXPECT_EQ(LobbyHandler::Instance()->GetCurrentLobbyName(), "Classic Lobby");

    // Map 1 costs 40, so 60 remain. Buying leaves it at SELECT; choosing it is a separate
    // transaction.
    maps.OnBuyClicked(1);
    world.Confirm();
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    EXPECT_EQ(maps.ButtonMode(1), LobbyMapsManager::BUTTON_MODE::SELECT);
    EXPECT_EQ(world.records->currencyObject.Quazels, 60);
    maps.OnSelectClicked(1);
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    EXPECT_EQ(maps.ButtonMode(1), LobbyMapsManager::BUTTON_MODE::SELECTED);
    EXPECT_EQ(maps.ButtonMode(0), LobbyMapsManager::BUTTON_MODE::SELECT);
    EXPECT_EQ(LobbyHandler::Instance()->GetCurrentLobbyName(), "Beach Lobby");
    // The row objects stay in map order and just their place on screen changes, so index 1 is now
    // the first child.
    EXPECT_EQ(maps.lobbyMapListContent->transform().GetChild(0), &maps.lobbyMapUIObjectList[1]->transform());

    world.cloud->failNextSaves = 1;
    maps.OnSelectClicked(0);
    ASSERT_TRUE(world.StepUntil([&] { return world.Settled(); }));
    EXPECT_EQ(world.records->equippedDataObject.LobbyMapId, "LM#2") << "a failed selection rolls back";
    // The lobby name has to follow the rollback too, or the player would enter a lobby that
    // differs from the stored selection.
    EXPECT_EQ(LobbyHandler::Instance()->GetCurrentLobbyName(), "Beach Lobby");
}

TEST(LobbyMaps, AStoredIdThatIsUnknownOrNotOwnedFallsBackToTheDefaultLobby) {
    // LM#9 is in no list, while LM#3 exists but is not among the owned maps. Both must end in the
    // same fallback.
    for (const char* stored : {"LM#9", "LM#3"}) {
        LobbyMapWorld world({{"equipped_data", std::string(R"({"LobbyMapId":")") + stored + "\"}"},
                             {"shopItem_LobbyMap", R"({"LobbyMapsOwned":["LM#1"]})"}});
        engine::GameObject& holder = world.app.CreateGameObject("PreviousChoice");
        // Starts from another lobby's name, so finding "Classic Lobby" at the end shows that the
        // fallback set it and not that an old value happened to fit.
        holder.AddComponent<LobbyHandler>().SetCurrentLobby("Snow Lobby");
        world.Step();
        world.Maps();
        EXPECT_EQ(LobbyHandler::Instance()->GetCurrentLobbyName(), "Classic Lobby") << stored;
    }
}

}  // namespace
