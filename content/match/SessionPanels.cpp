/*
 * Builds the panels that outlast a single scene: player list, kick confirmation, ban list and map
 * and game-mode editor on the match manager's object, and the session summary on the rewards
 * object. Each canvas is a child of the object whose components drive it, so panels and handlers
 * share one lifetime. SessionPanels creates the panels and the buttons used across them first,
 * then fills each handler's references before connecting its events. The lists take their rows
 * from templates known by name, so RegisterSessionTemplates must have registered them, and the
 * order in which a row builder adds children is part of its contract.
 */
#include "content/match/MatchScenes.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "game/app/ui/View.h"
#include "game/match/LobbyPlayersHandler.h"
#include "game/match/MapsAndGamesHandler.h"
#include "game/match/RewardsManager.h"

namespace content::match {
namespace {

// Each name is used twice, once to register the builder and once as the template name a handler is
// given, so both sides have to go through the constant.
constexpr const char* kPlayerRow = "Player List Row";
constexpr const char* kBanRow = "Ban List Row";
constexpr const char* kMapRow = "Enabling Map Row";
constexpr const char* kGameModeRow = "Enabling Game Mode Row";

template <class T>
engine::Ref<T> RefTo(T& target) {
    return engine::Ref<T>(target);
}

// Children: 0 background, 1 name, 2 kick button, 3 ban button, 4 dead marker (both buttons and
// the marker start hidden).
void BuildPlayerRow(engine::GameObject& row) {
    engine::App& app = row.app();
    row.AddComponent<engine::RectTransform>().SetSizeDelta({500, 50});
    ui::Element(app, row, "Background", {500, 50}).AddComponent<engine::Image>();
    ui::Label(app, row, "Name", "");
    // Hidden rather than left out, so that a row has all five children whatever it shows, and the
    // indices after this one stay valid.
    ui::Button(app, row, "Kick", "KICK", {150, 0}).gameObject().SetActive(false);
    ui::Button(app, row, "Ban", "BAN", {220, 0}).gameObject().SetActive(false);
    // Sits at (220, 0) like the ban button, so showing both at once would lay one over the other.
    ui::Label(app, row, "Dead", "DEAD", {220, 0}).gameObject().SetActive(false);
}

// Children: 0 background, 1 name, 2 unban button.
void BuildBanRow(engine::GameObject& row) {
    engine::App& app = row.app();
    row.AddComponent<engine::RectTransform>().SetSizeDelta({500, 50});
    ui::Element(app, row, "Background", {500, 50}).AddComponent<engine::Image>();
    ui::Label(app, row, "Name", "");
    ui::Button(app, row, "Unban", "UNBAN", {180, 0});
}

// Children: 0 picture, 1 name holder (name as its first child), 2 disabled overlay; a button.
void BuildMapRow(engine::GameObject& row) {
    engine::App& app = row.app();
    row.AddComponent<engine::RectTransform>().SetSizeDelta({220, 160});
    row.AddComponent<engine::Image>();
    row.AddComponent<engine::Button>();
    ui::Element(app, row, "Picture", {200, 120}).AddComponent<engine::Image>();
    // The holder is created first, as the argument, and takes index 1 of the row; the label
    // becomes child 0 of the holder. Reaching the text therefore takes two steps, unlike in the
    // other rows.
    ui::Label(app, ui::Element(app, row, "Name Holder", {200, 30}, {0, -70}), "Name", "");
    // Covers the full 220 by 160 of the row and darkens it at 70 percent opacity. It is left
    // active here, so a row for an enabled map needs it switched off.
    ui::Element(app, row, "Disabled", {220, 160}).AddComponent<engine::Image>().color =
        engine::Color(0, 0, 0, 0.7f);
}

// Children: 0 name, 1 category, 2 toggle (on = enabled); a button.
void BuildGameModeRow(engine::GameObject& row) {
    engine::App& app = row.app();
    row.AddComponent<engine::RectTransform>().SetSizeDelta({500, 60});
    row.AddComponent<engine::Image>();
    row.AddComponent<engine::Button>();
    ui::Label(app, row, "Name", "", {-120, 0});
    ui::Label(app, row, "Category", "", {80, 0});
    // The row carries a button of its own besides this toggle, so a click on the row and a change
    // of the toggle are separate events.
    ui::Element(app, row, "Toggle", {40, 40}, {220, 0}).AddComponent<engine::Toggle>();
}

}  // namespace

void RegisterSessionTemplates(engine::App& app) {
    app.RegisterTemplate(kPlayerRow, BuildPlayerRow);
    app.RegisterTemplate(kBanRow, BuildBanRow);
    app.RegisterTemplate(kMapRow, BuildMapRow);
    app.RegisterTemplate(kGameModeRow, BuildGameModeRow);
}

void SessionPanels(engine::App& app, engine::GameObject& matchObject) {
    engine::GameObject& canvas = app.CreateGameObject("Session Canvas", &matchObject.transform());
    canvas.SetTag("Canvas");
    canvas.AddComponent<engine::RectTransform>();

    View& list = ui::Panel(app, canvas, "Player List", View::Animations::POPUP, false);
    engine::GameObject& listBody = ui::Content(list);
    View& confirm = ui::Panel(app, canvas, "Confirm Kick", View::Animations::POPUP, false);
    engine::GameObject& confirmBody = ui::Content(confirm);
    engine::Button& kickOrBan = ui::Button(app, confirmBody, "Kick Or Ban", "KICK", {0, -100});
    View& bans = ui::Panel(app, canvas, "Ban List", View::Animations::POPUP, false);
    View& enabling = ui::Panel(app, canvas, "Maps And Game Modes", View::Animations::POPUP, false);
    engine::GameObject& enablingBody = ui::Content(enabling);
    // Sits in the player list but opens the editor panel. It is created this early because the
    // handler set up further down needs its label, and its click needs that handler.
    engine::Button& editButton =
        ui::Button(app, listBody, "Edit Maps And Games", "EDIT MAPS AND GAMES", {0, -250});
    engine::Button& banListButton = ui::Button(app, listBody, "Ban List Button", "BAN LIST", {200, -250});
    // Stays hidden until something activates it. The player handler gets the object itself through
    // banListButtonObject, not just the button component.
    banListButton.gameObject().SetActive(false);

    auto& players = matchObject.AddComponent<LobbyPlayersHandler>();
    players.playerListPanel = RefTo(list);
    players.mapsAndGameModeEditPanel = RefTo(enabling);
    players.confirmKickPanel = RefTo(confirm);
    players.playerBanListPanel = RefTo(bans);
    players.playerCountText = RefTo(ui::Label(app, listBody, "Player Count", "", {0, 250}));
    players.lobbyTitleText = RefTo(ui::Label(app, listBody, "Lobby Title", "", {0, 300}));
    players.lobbyCodeText = RefTo(ui::Label(app, listBody, "Lobby Code", "Reveal Lobby Code", {0, 200}));
    players.confirmKickTitleText = RefTo(ui::Label(app, confirmBody, "Title", "", {0, 80}));
    // Relies on ui::Button placing its text on the first child. The pointer from GetComponent is
    // dereferenced without a check, so that layout is a precondition; the edit button's label
    // below depends on it too.
    players.kickOrBanButtonText =
        RefTo(*kickOrBan.transform().GetChild(0)->gameObject().GetComponent<engine::Text>());
    players.kickOrBanButton = RefTo(kickOrBan);
    players.banListButtonObject = RefTo(banListButton.gameObject());
    players.playerListTemplate = kPlayerRow;
    players.listContent = RefTo(ui::Element(app, listBody, "Rows", {500, 400}));
    players.playerBanListUITemplate = kBanRow;
    players.playerBanListContent = RefTo(ui::Element(app, ui::Content(bans), "Rows", {500, 400}));
    // The lambda captures a local reference, which stays valid after this function returns because
    // it stands for the component on matchObject and not for a local variable. The other listeners
    // here follow the same pattern, so do not capture real locals by reference.
    list.whileCloseAction.Add(&players, [&players] { players.ClosePlayerList(); });
    banListButton.onClick.Add(&bans, [&bans] { bans.Show(); });

    engine::GameObject& scroll = ui::Element(app, enablingBody, "Scroll View", {560, 320});
    auto& scrollRect = scroll.AddComponent<engine::ScrollRect>();
    auto& enablingHandler = matchObject.AddComponent<MapsAndGamesHandler>();
    enablingHandler.scrollView = RefTo(scrollRect);
    // Maps and game modes each get the whole 560 by 320 of the scroll view at the same place, so
    // with both active they would overlap. The two tab buttons are passed to the same handler
    // below.
    enablingHandler.mapsContent = RefTo(ui::Element(app, scroll, "Maps", {560, 320}));
    enablingHandler.gameModesContent = RefTo(ui::Element(app, scroll, "Game Modes", {560, 320}));
    enablingHandler.mapUITemplate = kMapRow;
    enablingHandler.gameModeUITemplate = kGameModeRow;
    enablingHandler.mapContentButton = RefTo(ui::Button(app, enablingBody, "Maps Tab", "MAPS", {-150, 180}));
    enablingHandler.gameModeContentButton =
        RefTo(ui::Button(app, enablingBody, "Game Modes Tab", "GAME MODES", {150, 180}));
    engine::Button& reset = ui::Button(app, enablingBody, "Reset", "RESET ALL", {0, -180});
    reset.gameObject().SetActive(false);
    enablingHandler.resetAllMapsButton = RefTo(reset);
    enablingHandler.editPanelButtonText =
        RefTo(*editButton.transform().GetChild(0)->gameObject().GetComponent<engine::Text>());
    // The handler receives the label's whole object and not its text component, so it can switch
    // the notice on and off but is not handed the wording.
    engine::GameObject& viewMode =
        ui::Label(app, enablingBody, "View Mode", "VIEW ONLY", {0, 220}).gameObject();
    viewMode.SetActive(false);
    enablingHandler.viewModeUI = RefTo(viewMode);
    editButton.onClick.Add(&enablingHandler, [&enablingHandler, &enabling] {
        // Runs on each click and before Show, so the lists are prepared by the time the panel
        // appears. The handler must therefore cope with being initialised repeatedly.
        enablingHandler.InitializeMapsAndGameModeUI();
        enabling.Show();
    });
}

void SummaryPanel(engine::App& app, RewardsManager& rewards) {
    engine::GameObject& canvas = app.CreateGameObject("Summary Canvas", &rewards.transform());
    canvas.AddComponent<engine::RectTransform>();
    View& panel = ui::Panel(app, canvas, "Session Summary", View::Animations::POPUP, false);
    engine::GameObject& body = ui::Content(panel);
    rewards.sessionSummaryPanel = RefTo(panel);
    rewards.sessionSummaryText = RefTo(ui::Label(app, body, "Summary", "", {0, 40}));
    rewards.totalQuazelsText = RefTo(ui::Label(app, body, "Total Quazels", "", {0, 150}));
    engine::Button& close = ui::Button(app, body, "Close", "CLOSE", {0, -150});
    // Hiding the panel is done here and not left to the rewards manager, which is told of the
    // closing first. Both live on the rewards object, so the captured references stay valid as
    // long as the button can be clicked.
    close.onClick.Add(&rewards, [&rewards, &panel] {
        rewards.CloseSesstionSummary();
        panel.Hide();
    });
}

}  // namespace content::match
