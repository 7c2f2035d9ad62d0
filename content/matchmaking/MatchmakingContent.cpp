/*
 * Adds online play, local-network play, the chat and a connectivity check to the "Menu" scene.
 * RegisterMatchmakingContent stores two templates by name and three builders that run on each
 * visit, so a return to the menu makes new objects. The builders create the widgets and give the
 * managers references to them; some clicks are connected right here, while for other buttons just
 * the reference is passed on. The probe for the connectivity check is read from the app's slot
 * during the visit, so it may still be set after registration.
 */
#include "content/matchmaking/MatchmakingContent.h"

#include "content/Content.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/app/Utils.h"
#include "game/matchmaking/ChatManager.h"
#include "game/matchmaking/InternetConnectionChecker.h"
#include "game/matchmaking/LANGameManager.h"
#include "game/matchmaking/LobbyHookSender.h"
#include "game/matchmaking/LobbyRelayManager.h"
#include "game/matchmaking/ProfanityFilter.h"
#include "game/matchmaking/WebHookManager.h"
#include "net/NetworkObject.h"

namespace content {
namespace {

constexpr const char* kLobbyRowTemplate = "Lobby Row";
constexpr const char* kChatLineTemplate = "Chat Line";

// The words chat lines and lobby names never show, one a line, in lower case.
constexpr const char* kBadWords = R"(idiot
stupid
loser
dumb
)";

// Makes an input field of a fixed 400 by 60, with an image on the same object as its background.
// The returned reference is to the component, ready to be wrapped in a Ref by the caller.
engine::InputField& Field(engine::App& app, engine::GameObject& parent, const std::string& name,
                          engine::Vector2 position) {
    engine::GameObject& object = ui::Element(app, parent, name, {400, 60}, position);
    object.AddComponent<engine::Image>();
    return object.AddComponent<engine::InputField>();
}

// A row of the lobby list: name, count, version, tag and join button, in that child order.
void BuildLobbyRow(engine::GameObject& row) {
    // Uses the current app and not the row's own, so the app that instantiates this template has
    // to be the current one.
    engine::App& app = engine::App::Current();
    row.AddComponent<engine::RectTransform>().SetSizeDelta({900, 80});
    ui::Label(app, row, "Name", "", {-300, 0});
    // Players, version and tag each put their text one level deeper, as child 0 of a holder, while
    // the name is a label directly on the row. Code that fills a row has to follow that
    // difference.
    ui::Label(app, ui::Element(app, row, "Players", {150, 60}, {-50, 0}), "Text", "");
    ui::Label(app, ui::Element(app, row, "Version", {150, 60}, {100, 0}), "Text", "");
    engine::GameObject& tag = ui::Element(app, row, "Tag", {150, 50}, {250, 0});
    tag.AddComponent<engine::Image>();
    ui::Label(app, tag, "Text", "");
    ui::Button(app, row, "Join", "JOIN", {400, 0});
}

void BuildChatLine(engine::GameObject& line) {
    line.AddComponent<engine::RectTransform>().SetSizeDelta({600, 40});
    line.AddComponent<engine::Text>().fontSize = 24;
}

// The online-play screen: create, join by code, quick join, the lobby list and the announcement
// toggle; and the local-network host and join.
void BuildOnlinePlay(engine::App& app) {
    app.CreateGameObject("WebHookManager").AddComponent<WebHookManager>();

    engine::GameObject& canvas = ui::Canvas(app, "Online Play Canvas");
    engine::GameObject& screen = ui::Element(app, canvas, "Online Play", {1200, 900});
    auto& manager = screen.AddComponent<LobbyRelayManager>();
    manager.lobbyNameField = engine::Ref<engine::InputField>(Field(app, screen, "Lobby Name", {-300, 380}));
    engine::GameObject& sliderObject = ui::Element(app, screen, "Max Players", {300, 40}, {-300, 310});
    auto& slider = sliderObject.AddComponent<engine::Slider>();
    // The range is set before the value, so that 10 is already within 2 to 20 when it is assigned.
    // Whole numbers are needed because the value counts players.
    slider.SetMinValue(2);
    slider.SetMaxValue(20);
    slider.SetWholeNumbers(true);
    slider.SetValue(10);
    manager.maxPlayersSlider = engine::Ref<engine::Slider>(slider);
    // Both fields refer to the one slider, so a change made through either is seen through the
    // other.
    manager.lobbyPlayersSlider = manager.maxPlayersSlider;
    manager.maxPlayersText =
        engine::Ref<engine::Text>(ui::Label(app, screen, "Max Players Text", "", {-80, 310}));
    // Attached after the starting value of 10 was set, so it serves later changes. The event's
    // float is dropped, and the manager is called without it.
    slider.onValueChanged.Add(&manager, [&manager](float) { manager.OnMaxPlayersSliderValueChanged(); });
    manager.lobbyTypeText = engine::Ref<engine::Text>(ui::Label(app, screen, "Lobby Type", "", {-300, 250}));
    // This click is connected here because the manager is given no reference to the button. The
    // create, join, quick game and refresh buttons are the opposite case: they are passed as
    // references and get no listener in this builder.
    ui::Button(app, screen, "Lobby Type Button", "TYPE", {-80, 250}).onClick.Add(&manager, [&manager] {
        manager.ToggleLobbyType();
    });
    manager.createLobbyButton =
        engine::Ref<engine::Button>(ui::Button(app, screen, "Create", "CREATE", {-300, 180}));
    manager.lobbyJoinCodeInputField =
        engine::Ref<engine::InputField>(Field(app, screen, "Lobby Code", {300, 380}));
    manager.lobbyJoinWithCodeButton =
        engine::Ref<engine::Button>(ui::Button(app, screen, "Join With Code", "JOIN", {300, 310}));
    manager.quickGameButton =
        engine::Ref<engine::Button>(ui::Button(app, screen, "Quick Game", "QUICK GAME", {300, 240}));
    manager.refreshButton =
        engine::Ref<engine::Button>(ui::Button(app, screen, "Refresh", "REFRESH", {300, 170}));
    manager.lobbyContent =
        engine::Ref<engine::GameObject>(ui::Element(app, screen, "Lobbies", {1000, 600}, {0, -200}));
    // A template name, not an object: it must match the name BuildLobbyRow is registered under.
    manager.lobbyTemplate = kLobbyRowTemplate;
    manager.fetchLobbiesPanel =
        engine::Ref<View>(ui::Panel(app, screen, "Fetching Lobbies", View::Animations::FADE_ONLY, false));
    manager.noLobbiesPanel =
        engine::Ref<View>(ui::Panel(app, screen, "No Lobbies", View::Animations::FADE_ONLY, false));

    // Shares the object with LobbyRelayManager, so deactivating the screen affects both. The
    // toggle's starting state is not set here.
    auto& hook = screen.AddComponent<LobbyHookSender>();
    engine::GameObject& toggleObject = ui::Element(app, screen, "Announce Lobby", {60, 60}, {-300, 120});
    toggleObject.AddComponent<engine::Image>();
    hook.lobbySendHookToggle = engine::Ref<engine::Toggle>(toggleObject.AddComponent<engine::Toggle>());

    // A child of the canvas and not of the online screen, so hiding that screen leaves the
    // local-network controls in place.
    engine::GameObject& lan = ui::Element(app, canvas, "Local Network", {800, 300}, {0, -500});
    auto& lanManager = lan.AddComponent<LANGameManager>();
    lanManager.IP_Text_Field = engine::Ref<engine::InputField>(Field(app, lan, "Host Address", {-200, 60}));
    lanManager.Username_Text_Field = engine::Ref<engine::InputField>(Field(app, lan, "User Name", {200, 60}));
    // Whatever StartHost returns is discarded by the cast, so this handler does not react to the
    // outcome. The same goes for joining below.
    ui::Button(app, lan, "Host", "HOST", {-200, -40}).onClick.Add(&lanManager, [&lanManager] {
        (void)lanManager.StartHost();
    });
    ui::Button(app, lan, "Join", "JOIN", {200, -40}).onClick.Add(&lanManager, [&lanManager] {
        (void)lanManager.StartClient();
    });
}

// The session's chat, a networked object on every peer; it lives on through the session's scenes.
// A "Menu" visit brings a new one for the next session.
void BuildChat(engine::App& app) {
    // The canvas object is itself the networked object, and the window and the button are its
    // descendants, so the whole chat interface lives and dies with it.
    engine::GameObject& chat = ui::Canvas(app, "Chat");
    chat.AddComponent<net::NetworkObject>();
    auto& manager = chat.AddComponent<ChatManager>();
    // The word filter lives with the chat, so lobby names in "Menu" and lines in every session scene
    // pass the same list. Added after the chat, whose waking removes the previous visit's copy first.
    chat.AddComponent<ProfanityFilter>().badWordsFile = kBadWords;
    View& window = ui::Panel(app, chat, "Chat Window", View::Animations::FADE_ONLY, false);
    manager.chatWindow = engine::Ref<View>(window);
    engine::GameObject& content = ui::Content(window);
    // Lines are added to this element and not to the window's content directly, which also holds
    // the message field and the buttons.
    manager.chatContent =
        engine::Ref<engine::GameObject>(ui::Element(app, content, "Lines", {600, 300}, {0, 40}));
    manager.messageTextObject = kChatLineTemplate;
    manager.messageField = engine::Ref<engine::InputField>(Field(app, content, "Message", {-60, -170}));
    manager.sendMessageButton =
        engine::Ref<engine::Button>(ui::Button(app, content, "Send", "SEND", {200, -170}));
    manager.closeChatButton = engine::Ref<engine::Button>(ui::Button(app, content, "Close", "X", {260, 170}));
    // Placed on the chat canvas and not inside the window, so it can stay visible while the window
    // is hidden, which is when it is needed to open the chat.
    engine::Button& touchButton = ui::Button(app, chat, "Chat Button", "CHAT", {-500, 300});
    touchButton.gameObject().SetActive(false);  // shown by EnableChat on touch devices
    manager.chatTouchButton = engine::Ref<engine::Button>(touchButton);
}

}  // namespace

// Returns a reference into the app's slot, so a probe assigned through it is the one the next
// "Menu" visit reads.
ConnectivityWatchdog& ConnectivityWatchdogOf(engine::App& app) {
    return app.Slot<ConnectivityWatchdog>();
}

void RegisterMatchmakingContent(engine::App& app) {
    app.RegisterTemplate(kLobbyRowTemplate, BuildLobbyRow);
    app.RegisterTemplate(kChatLineTemplate, BuildChatLine);
    engine::SceneManager& scenes = app.sceneManager();
    // The connection watchdog, kept for the whole run; the copies of later visits give way to the first.
    scenes.ExtendScene(Utils::MENU_SCENE, [](engine::App& a) {
        auto& checker =
            a.CreateGameObject("InternetConnectionChecker").AddComponent<InternetConnectionChecker>();
        // Assigned right after the component is added, from the app passed to the builder. The
        // lambda captures nothing, so it holds no reference that could go stale between visits.
        checker.checkInternet = ConnectivityWatchdogOf(a).probe;
    });
    scenes.ExtendScene(Utils::MENU_SCENE, BuildOnlinePlay);
    scenes.ExtendScene(Utils::MENU_SCENE, BuildChat);
}

}  // namespace content
