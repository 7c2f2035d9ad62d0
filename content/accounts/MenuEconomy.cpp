/*
 * Builds the economy side of the menu: account linking, the cosmetics catalogue, ads, the currency
 * display, the shop and the lobby map choice. The row templates are registered ahead of time; the
 * rest is built each time the menu scene is. Objects are created first and then wired together by
 * storing references in the manager components and adding click listeners, so the game code need
 * not search for its widgets. Managers sit on objects of their own outside the panels, with the ad
 * offer as the exception.
 */
#include "content/accounts/MenuEconomy.h"

#include "content/Scenes.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "game/accounts/AccountLinker.h"
#include "game/accounts/cosmetics/CosmeticsData.h"
#include "game/accounts/cosmetics/MaterialModifier.h"
#include "game/accounts/economy/AdRewardOffer.h"
#include "game/accounts/economy/CurrencyManager.h"
#include "game/accounts/shop/ColorManagers.h"
#include "game/accounts/shop/LobbyMapsManager.h"
#include "game/accounts/shop/ShopManager.h"
#include "game/app/ads/AdsInitializer.h"
#include "game/app/ads/InterstitialAds.h"
#include "game/app/ads/RewardedAds.h"

namespace content {
namespace {

// Maps 0..255 channels to 0..1. Dividing by 255.0f keeps it in floating point: 30 gives about
// 0.118, where an integer division would turn everything below 255 into 0.
engine::Color Rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

// Each list has its own id prefix (HC#, SC#, EC#, OP#), which keeps ids distinct across the lists.
// The assignments replace whole lists, so filling the same data twice leaves no duplicates.
void FillCatalogue(CosmeticsData& data) {
    data.hairColors = {{{"HC#1", "Black", Rgb(30, 30, 30), 0}},
                       {{"HC#2", "Blonde", Rgb(230, 200, 120), 50}},
                       {{"HC#3", "Red", Rgb(170, 60, 30), 75}},
                       {{"HC#4", "Blue", Rgb(60, 90, 220), 120}}};
    data.skinColors = {{{"SC#1", "Light", Rgb(250, 220, 190), 0}},
                       {{"SC#2", "Tan", Rgb(210, 160, 120), 0}},
                       {{"SC#3", "Brown", Rgb(140, 90, 60), 0}},
                       {{"SC#4", "Green", Rgb(90, 200, 90), 150}}};
    data.eyeColors = {{{"EC#1", "Brown", Rgb(100, 60, 30), 0}},
                      {{"EC#2", "Blue", Rgb(60, 120, 230), 40}},
                      {{"EC#3", "Green", Rgb(60, 170, 80), 40}}};
    // A pattern has four colours, as many as the swatches in an outfit row.
    data.outfitPatterns = {
        {"OP#1", "Classic", Rgb(200, 40, 40), Rgb(40, 40, 40), Rgb(40, 60, 140), Rgb(240, 240, 240), 0},
        {"OP#2", "Forest", Rgb(50, 120, 50), Rgb(90, 60, 30), Rgb(60, 80, 40), Rgb(30, 30, 30), 100},
        {"OP#3", "Sunset", Rgb(250, 140, 40), Rgb(200, 50, 90), Rgb(90, 40, 120), Rgb(250, 220, 90), 200}};
}

// A row: picture (or four swatches), action button with its label, and a preview button or the
// name holder.
void BuildRow(engine::GameObject& root, int swatches, bool nameHolder) {
    // A template's function receives only the root object, so the App is taken from there.
    engine::App& app = root.app();
    root.AddComponent<engine::RectTransform>().SetSizeDelta({600, 100});
    // With no swatches the picture carries the image itself; otherwise it is a bare holder for
    // child images. For four swatches, i % 2 picks the column and i / 2 the row: 0 lands at (-20,
    // 20), 1 at (20, 20), 2 at (-20, -20) and 3 at (20, -20), so the 40 x 40 tiles touch without
    // overlapping.
    engine::GameObject& picture = ui::Element(app, root, "Picture", {80, 80}, {-220, 0});
    if (swatches == 0)
        picture.AddComponent<engine::Image>();
    else
        for (int i = 0; i < swatches; ++i)
            ui::Element(app, picture, "Swatch" + std::to_string(i), {40, 40},
                        {-20.0f + 40 * (i % 2), 20.0f - 40 * (i / 2)})
                .AddComponent<engine::Image>();
    // The label starts empty because the template does not know which item the row will show.
    ui::Button(app, root, "ActionButton", "", {80, 0});
    if (nameHolder) {
        engine::GameObject& holder = ui::Element(app, root, "Name", {300, 60}, {-60, 0});
        ui::Label(app, holder, "NameText", "");
    } else {
        ui::Button(app, root, "PreviewButton", "TRY", {240, 0});
    }
}

// Works for any component with a row template name and a content reference. Rows belong under the
// panel's content object, not under the panel itself, hence the ui::Content call.
template <class List>
List& AddList(engine::App& app, engine::GameObject& owner, View& content, const char* rowTemplate) {
    List& list = owner.AddComponent<List>();
    list.colorUITemplate = rowTemplate;
    list.colorContent = engine::Ref<engine::GameObject>(ui::Content(content));
    (void)app;
    return list;
}

}  // namespace

// The functions capture nothing, so they stay valid after this call returns. Only the lobby map
// row asks for a name holder, which takes the place of the preview button.
void RegisterShopTemplates(engine::App& app) {
    app.RegisterTemplate(kColorRowTemplate, [](engine::GameObject& root) { BuildRow(root, 0, false); });
    app.RegisterTemplate(kOutfitRowTemplate, [](engine::GameObject& root) { BuildRow(root, 4, false); });
    app.RegisterTemplate(kLobbyMapRowTemplate, [](engine::GameObject& root) { BuildRow(root, 0, true); });
}

namespace {

// The guest's offer to link or switch accounts.
void AddAccountLinking(engine::App& app, engine::GameObject& canvas) {
    engine::Button& menuSignIn = ui::Button(app, canvas, "MenuSignInButton", "SAVE PROGRESS", {700, -480});
    View& signInPanel = ui::Panel(app, canvas, "MenuSignInPanel", View::Animations::POPUP, true);
    engine::GameObject& content = ui::Content(signInPanel);
    // Linking and Steam sign-in share one position, so at most one of the two may be visible at a
    // time.
    engine::Button& link = ui::Button(app, content, "PlayGamesButton", "LINK ACCOUNT", {0, 80});
    engine::Button& steam = ui::Button(app, content, "SteamLoginButton", "SIGN IN", {0, 80});
    engine::Button& load = ui::Button(app, content, "LoadProgressButton", "LOAD PROGRESS", {0, -40});
    View& exists = ui::Panel(app, canvas, "AccountAlreadyExistsPanel", View::Animations::POPUP, true);
    ui::Label(app, ui::Content(exists), "Message",
              "This account is already in use. Load its progress instead.");
    View& confirm = ui::Panel(app, canvas, "SwitchAccountPanel", View::Animations::POPUP, true);
    engine::GameObject& confirmContent = ui::Content(confirm);
    ui::Label(app, confirmContent, "Question", "Your guest progress will be deleted. Continue?", {0, 80});
    engine::Button& yes = ui::Button(app, confirmContent, "ConfirmButton", "CONTINUE", {-160, -100});
    engine::Button& no = ui::Button(app, confirmContent, "CancelButton", "CANCEL", {160, -100});
    // Declining only closes the question. The confirm button gets no listener here and is passed
    // to the linker below, which owns the actual switch.
    no.onClick.Add(&confirm, [&confirm] { confirm.Hide(); });
    menuSignIn.onClick.Add(&signInPanel, [&signInPanel] { signInPanel.Show(); });

    // On an active object: a closed panel's object wakes nothing.
    auto& linker = app.CreateGameObject("AccountLinker", &canvas.transform()).AddComponent<AccountLinker>();
    linker.playGamesButton = engine::Ref<engine::Button>(link);
    linker.steamLoginButton = engine::Ref<engine::Button>(steam);
    linker.menuSignInButton = engine::Ref<engine::Button>(menuSignIn);
    linker.loadProgressButton = engine::Ref<engine::Button>(load);
    linker.menuSignInPanel = engine::Ref<View>(signInPanel);
    linker.accountAlreadyExistsPanel = engine::Ref<View>(exists);
    linker.switchConfirmPanel = engine::Ref<View>(confirm);
    linker.confirmSwitchButton = engine::Ref<engine::Button>(yes);
}

}  // namespace

// The catalogue is filled near the start and the lists that show it are added near the end, so the
// data is complete before any list exists. Keep that order when adding sections.
void AddMenuEconomy(engine::App& app, MenuScene& scene) {
    AddAccountLinking(app, scene.canvas);
    engine::GameObject& catalogue = app.CreateGameObject("CosmeticsData");
    FillCatalogue(catalogue.AddComponent<CosmeticsData>());

    // The shop's preview character: the avatar of the menu.
    if (engine::GameObject* avatar = app.Find("MenuAvatar")) avatar->AddComponent<MaterialModifier>();

    // Inactive while its scene data is set: it starts the network when it wakes.
    engine::GameObject& ads = app.CreateGameObject("AdsInitializer");
    ads.SetActive(false);
    ads.AddComponent<AdsInitializer>()._androidGameId = "partygame";
    ads.SetActive(true);
    engine::GameObject& placements = app.CreateGameObject("AdPlacements");
    placements.AddComponent<InterstitialAds>();
    placements.AddComponent<RewardedAds>();

    engine::GameObject& canvas = scene.canvas;
    engine::Text& balance = ui::Label(app, canvas, "QuazelsText", "", {700, 480});
    auto& wallet = app.CreateGameObject("CurrencyManager").AddComponent<CurrencyManager>();
    wallet.quazelsText.emplace_back(balance);
    // The target is the balance label's own object, so it follows the label if that is moved.
    wallet.quazelsTarget = engine::Ref<engine::GameObject>(balance.gameObject());
    // The coins are made once with the menu and left inactive. The wallet keeps references to
    // them, so it has them at hand without creating any.
    for (int i = 0; i < 3; ++i) {
        engine::GameObject& coin = ui::Element(app, canvas, "Coin" + std::to_string(i), {48, 48}, {0, 0});
        coin.AddComponent<engine::Image>().sprite = "quazel";
        coin.SetActive(false);
        wallet.quazelsImage.emplace_back(coin);
    }

    View& customize = ui::Panel(app, canvas, "CustomizePanel", View::Animations::POPUP, true);
    engine::GameObject& panel = ui::Content(customize);
    auto& shop = app.CreateGameObject("ShopManager", &canvas.transform()).AddComponent<ShopManager>();
    shop.equipButtonColor = Rgb(80, 160, 240);
    shop.equippedButtonColor = Rgb(80, 200, 120);
    shop.freeButtonColor = Rgb(120, 200, 120);
    shop.buyButtonColor = Rgb(240, 190, 60);
    // This order is relied on by index all the way down: the references, the tab listeners and the
    // AddList calls take 1 as eyes and 2 as skin. The catalogue lists skin before eyes, so its
    // order must not be copied here.
    const char* tabNames[] = {"HAIR", "EYES", "SKIN", "OUTFIT"};
    View* contents[4];
    engine::Button* tabs[4];
    // The tabs are 220 apart and centred on the panel: x is -330, -110, 110 and 330. A fifth tab
    // would need a new starting offset.
    for (int i = 0; i < 4; ++i) {
        tabs[i] =
            &ui::Button(app, panel, std::string(tabNames[i]) + "Tab", tabNames[i], {-330.0f + 220 * i, 300});
        // Only the first panel, hair, starts open, which agrees with the scroll reference set
        // below.
        contents[i] = &ui::Panel(app, panel, std::string(tabNames[i]) + "Content", View::Animations::NONE,
                                 false, i == 0);
        // Buttons and contents are appended in the same pass, so an index means the same tab in
        // both lists.
        shop.shopButtons.emplace_back(*tabs[i]);
        shop.shopContents.emplace_back(*contents[i]);
    }
    shop.hairColorContent = engine::Ref<View>(*contents[0]);
    shop.eyeColorContent = engine::Ref<View>(*contents[1]);
    shop.skinColorContent = engine::Ref<View>(*contents[2]);
    shop.outfitPatternContent = engine::Ref<View>(*contents[3]);
    shop.hairColorContentButton = engine::Ref<engine::Button>(*tabs[0]);
    shop.eyeColorContentButton = engine::Ref<engine::Button>(*tabs[1]);
    shop.skinColorContentButton = engine::Ref<engine::Button>(*tabs[2]);
    shop.outfitPatternContentButton = engine::Ref<engine::Button>(*tabs[3]);
    shop.scrollRect = engine::Ref<View>(*contents[0]);
    // The listeners capture the shop by reference. It sits under the same canvas as the buttons,
    // so they share the canvas's lifetime.
    tabs[0]->onClick.Add(&shop, [&shop] { shop.OpenHairColorContent(); });
    tabs[1]->onClick.Add(&shop, [&shop] { shop.OpenEyeColorContent(); });
    tabs[2]->onClick.Add(&shop, [&shop] { shop.OpenSkinColorContent(); });
    tabs[3]->onClick.Add(&shop, [&shop] { shop.OpenOutfitPatternContent(); });
    customize.whileOpenAction.Add(&shop, [&shop] { shop.OnCustomizePanelOpen(); });
    customize.whileCloseAction.Add(&shop, [&shop] { shop.OnCustomizePanelClose(); });

    View& confirm = ui::Panel(app, canvas, "ConfirmPurchasePanel", View::Animations::POPUP, false);
    engine::GameObject& confirmContent = ui::Content(confirm);
    shop.confirmPurchasePanel = engine::Ref<View>(confirm);
    shop.descriptionText =
        engine::Ref<engine::Text>(ui::Label(app, confirmContent, "Description", "", {0, 80}));
    shop.confirmPurchaseButton =
        engine::Ref<engine::Button>(ui::Button(app, confirmContent, "ConfirmButton", "BUY", {-160, -100}));
    engine::Button& cancel = ui::Button(app, confirmContent, "CancelButton", "CANCEL", {160, -100});
    // Goes through the shop and does not hide the panel directly, so the shop takes part in the
    // cancellation.
    cancel.onClick.Add(&shop, [&shop] { shop.HideConfirmPurchasePanel(); });

    View& getQuazels = ui::Panel(app, canvas, "GetQuazelsPanel", View::Animations::POPUP, true);
    engine::GameObject& quazelsContent = ui::Content(getQuazels);
    shop.getQuazelsPanel = engine::Ref<View>(getQuazels);
    // The button is a child of the offer element, so deactivating the element takes the button
    // with it.
    engine::GameObject& adOffer = ui::Element(app, quazelsContent, "AdWatchOffer", {500, 100}, {0, 60});
    engine::Button& watch = ui::Button(app, adOffer, "WatchAdButton", "WATCH AD", {0, 0});
    // Placed on the canvas and not inside the panel with the offer, so it can be shown even when
    // that panel is closed.
    View& reward = ui::Panel(app, canvas, "RewardPanel", View::Animations::POPUP, true);
    engine::GameObject& rewardContent = ui::Content(reward);
    // Sits on the panel itself, unlike the managers, so it is inactive whenever the panel's object
    // is.
    auto& offer = getQuazels.gameObject().AddComponent<AdRewardOffer>();
    offer.quazelOffers = {QuazelOffer{"quazel_pile", 25}};
    offer.adWatchQuazelButton = engine::Ref<engine::Button>(watch);
    offer.adWatchOffer = engine::Ref<engine::GameObject>(adOffer);
    offer.rewardPanel = engine::Ref<View>(reward);
    offer.rewardTitleText = engine::Ref<engine::Text>(ui::Label(app, rewardContent, "Title", "", {0, 120}));
    engine::GameObject& rewardImage = ui::Element(app, rewardContent, "QuazelImage", {120, 120}, {0, 0});
    offer.quazelDisplayImage = engine::Ref<engine::RawImage>(rewardImage.AddComponent<engine::RawImage>());
    offer.quazelAmountText =
        engine::Ref<engine::Text>(ui::Label(app, rewardContent, "Amount", "", {0, -100}));

    // The lists live on an object apart from the tab panels, so those of closed tabs are active
    // too. Each fills the content of its own tab, and only outfits use the row with four swatches.
    engine::GameObject& lists = app.CreateGameObject("ShopLists");
    AddList<HairColorManager>(app, lists, *contents[0], kColorRowTemplate);
    AddList<EyeColorManager>(app, lists, *contents[1], kColorRowTemplate);
    AddList<SkinColorManager>(app, lists, *contents[2], kColorRowTemplate);
    AddList<OutfitPatternManager>(app, lists, *contents[3], kOutfitRowTemplate);

    View& mapsPanel = ui::Panel(app, canvas, "LobbyMapsPanel", View::Animations::POPUP, true);
    // Wired by hand because its fields have other names than those AddList sets.
    auto& maps =
        app.CreateGameObject("LobbyMapsManager", &canvas.transform()).AddComponent<LobbyMapsManager>();
    maps.lobbyMaps = {LobbyMap{"LM#1", "Classic Lobby", "lobby_classic", 0}};
    maps.lobbyMapListUITemplate = kLobbyMapRowTemplate;
    maps.lobbyMapListContent = engine::Ref<engine::GameObject>(ui::Content(mapsPanel));
    // Sits on the canvas, so the chosen map stays in view while the maps panel is closed.
    engine::GameObject& selected = ui::Element(app, canvas, "SelectedLobbyMap", {200, 120}, {-700, 400});
    maps.lobbyMapSelectedImage = engine::Ref<engine::Image>(selected.AddComponent<engine::Image>());
}

}  // namespace content
