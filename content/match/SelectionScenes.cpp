/*
 * Builds the two scenes around a round: the one that picks map and game mode, and the winners'
 * podium. Each builder first creates the visible objects and then a networked object whose
 * component receives references to them, so a widget has to exist before the line that wires it.
 * RegisterSelectionTemplates must have run before the strip is filled, because GameSelection knows
 * its pictures by template name.
 */
#include "content/match/MapKit.h"
#include "content/match/MatchScenes.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "game/app/ui/View.h"
#include "game/match/GameDetailsShower.h"
#include "game/match/GameSelection.h"
#include "game/match/WinningHandler.h"
#include "net/NetworkObject.h"

namespace content::match {
namespace {

constexpr const char* kStripPicture = "Selection Strip Picture";

// T is deduced from the argument, so the wiring below need not spell out each component type. The
// reference parameter does not bind to a temporary: pass something the scene's objects own.
template <class T>
engine::Ref<T> RefTo(T& target) {
    return engine::Ref<T>(target);
}

void BuildStripPicture(engine::GameObject& picture) {
    picture.AddComponent<engine::RectTransform>().SetSizeDelta({320, 180});
    picture.AddComponent<engine::Image>();
}

}  // namespace

void RegisterSelectionTemplates(engine::App& app) {
    app.RegisterTemplate(kStripPicture, BuildStripPicture);
}

// "Game Selection": the scrolling strip of map pictures, then the chosen map and game mode.
void BuildGameSelection(engine::App& app) {
    engine::GameObject& canvas = ui::Canvas(app, "Selection Canvas");
    View& find = ui::Panel(app, canvas, "Find Map", View::Animations::FADE_ONLY, false);
    // At 320 by 180 a picture, the 1600 by 200 strip has room for five side by side without gaps.
    engine::GameObject& strip = ui::Element(app, ui::Content(find), "Strip", {1600, 200});
    View& details = ui::Panel(app, canvas, "Map Details", View::Animations::POPUP, false);
    engine::GameObject& body = ui::Content(details);

    engine::GameObject& shower = app.CreateGameObject("Game Details");
    auto& detailsShower = shower.AddComponent<GameDetailsShower>();
    detailsShower.MapName = RefTo(ui::Label(app, body, "Map Name", "", {0, 170}));
    detailsShower.MapImage =
        RefTo(ui::Element(app, body, "Map Image", {320, 180}, {-150, 40}).AddComponent<engine::Image>());
    detailsShower.gameCategoryBackgroundImage = RefTo(
        ui::Element(app, body, "Category Background", {200, 40}, {150, 100}).AddComponent<engine::Image>());
    // Shares the position (150, 100) with the category background above, so the two must be moved
    // together.
    detailsShower.gameModeCategoryText = RefTo(ui::Label(app, body, "Category", "", {150, 100}));
    detailsShower.gameModeBackgroundImage =
        RefTo(ui::Element(app, body, "Game Mode Background", {600, 400}).AddComponent<engine::RawImage>());
    detailsShower.gameModeText = RefTo(ui::Label(app, body, "Game Mode", "", {150, 40}));
    detailsShower.gameModeDescriptionText = RefTo(ui::Label(app, body, "Description", "", {0, -120}));

    engine::GameObject& selection = app.CreateGameObject("Game Selection");
    selection.AddComponent<net::NetworkObject>();
    auto& game = selection.AddComponent<GameSelection>();
    game.imageObjectPrefab = kStripPicture;
    // The strip is the element inside the "Find Map" panel, while FindMapUI below is the panel
    // itself. Hiding the panel therefore takes the strip with it.
    game.Content = RefTo(strip);
    game.FindMapUI = RefTo(find);
    game.MapDetailUI = RefTo(details);
}

// "Winning Scene": the podium, confetti and the fly-through round it.
void BuildWinningScene(engine::App& app) {
    map::Ground(app, engine::Vector3(20, 1, 20));
    engine::GameObject& canvas = ui::Canvas(app, "Winner Canvas");
    map::LoadingPanel(app, canvas);
    engine::GameObject& podium = app.CreateGameObject("Win Spawn Point");
    podium.transform().SetPosition(engine::Vector3(0, 0.1f, 0));
    auto& confetti = app.CreateGameObject("Confetti").AddComponent<engine::ParticleSystem>();
    // The false keeps the intro waiting for StartIntro. Both view points lie within about seven
    // metres of the podium.
    map::Intro(app, {engine::Vector3(0, 3, 6), engine::Vector3(4, 2, 3)}, false);

    engine::GameObject& stage = app.CreateGameObject("Winning Handler");
    stage.AddComponent<net::NetworkObject>();
    auto& handler = stage.AddComponent<WinningHandler>();
    handler.winSpawnPoint = RefTo(podium);
    handler.confettiParticle = RefTo(confetti);
}

}  // namespace content::match
