/*
 * Building blocks from which a match map is put together in code: ground, light and overview
 * camera, spawn box, timer, keep-clear areas, intro and the round's user interface. Each helper
 * creates its objects in the given App, sets the references between them and, where the caller may
 * need it, returns the main component. RoundFlow is the largest: it makes the canvas, passes it to
 * LoadingPanel and Overlays, and ties the MapManager to a spawn range that must already exist, for
 * example one from SpawnBox.
 */
#include "content/match/MapKit.h"

#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/camera/FreeLookCamera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "game/app/Utils.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/match/MapIntroHandler.h"
#include "game/match/MapManager.h"
#include "game/match/PauseManager.h"
#include "game/match/PlayerCounter.h"
#include "game/match/SpawnRange.h"
#include "game/match/SpectateManager.h"
#include "game/match/TimerHandler.h"
#include "net/NetworkObject.h"

namespace content::map {
namespace {

constexpr engine::Color kGroundColor{0.36f, 0.62f, 0.3f, 1};
constexpr engine::Color kSkyColor{0.55f, 0.75f, 0.95f, 1};

}  // namespace

// Makes a box whose top face lies at y = 0, whatever its thickness, so that heights elsewhere on
// the map can be measured from the ground.
engine::GameObject& Ground(engine::App& app, const engine::Vector3& size) {
    engine::GameObject& ground = app.CreateGameObject("Ground");
    // The centre goes down by half the thickness: with size.y = 2 it sits at y = -1 and the top
    // face at 0.
    ground.transform().SetPosition(engine::Vector3(0, -size.y * 0.5f, 0));
    ground.AddComponent<engine::BoxCollider>().SetSize(size);
    // The look on a child, so that its scale leaves the collider alone.
    engine::GameObject& look = app.CreateGameObject("Ground Look", &ground.transform());
    // The visible cube matches the collider as long as the cube primitive is one unit along each
    // side.
    look.transform().SetLocalScale(size);
    auto& renderer = look.AddComponent<engine::MeshRenderer>();
    renderer.mesh = engine::Meshes::Of(app).Get(engine::PrimitiveType::Cube);
    renderer.materials.emplace_back().SetColor(kGroundColor);
    return ground;
}

void Scenery(engine::App& app, const engine::Vector3& groundSize) {
    engine::GameObject& sun = app.CreateGameObject("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<engine::Light>();
    // Below every character's own camera (which clears over it), a view over the whole field.
    engine::GameObject& overview = app.CreateGameObject("Overview Camera");
    // The camera backs off with the field's depth and rises with its width: a ground of 100 by 50
    // puts it at (0, 60, -40).
    overview.transform().SetPosition({0, groundSize.x * 0.6f, -groundSize.z * 0.8f});
    // The direction runs from the camera to the world's origin, the middle of the ground. It is
    // derived from the position, so the position has to be set first.
    overview.transform().SetForward(engine::Vector3(0, 0, 0) - overview.transform().position());
    auto& camera = overview.AddComponent<engine::Camera>();
    // A lower depth draws earlier, so cameras at the usual depth 0 paint over this one and it
    // shows only while none of them does.
    camera.depth = -1;
    camera.backgroundColor = kSkyColor;
}

// The box is given by two opposite corners in world space. Both are children of one object, so
// moving that object later shifts the whole range without changing its size.
SpawnRange& SpawnBox(engine::App& app, const engine::Vector3& lower, const engine::Vector3& upper) {
    engine::GameObject& box = app.CreateGameObject("Spawn Range");
    engine::GameObject& p1 = app.CreateGameObject("Point 1", &box.transform());
    engine::GameObject& p2 = app.CreateGameObject("Point 2", &box.transform());
    p1.transform().SetPosition(lower);
    p2.transform().SetPosition(upper);
    auto& range = box.AddComponent<SpawnRange>();
    // The range keeps references to the corner objects, not copies of their positions, so those
    // objects must stay alive as long as the range does.
    range.point1 = engine::Ref<engine::GameObject>(p1);
    range.point2 = engine::Ref<engine::GameObject>(p2);
    return range;
}

TimerHandler& Countdown(engine::App& app) {
    engine::GameObject& timer = app.CreateGameObject("Timer Handler");
    // The NetworkObject goes on before the component that belongs to it, the same order RoundFlow
    // uses for MapManager.
    timer.AddComponent<net::NetworkObject>();
    return timer.AddComponent<TimerHandler>();
}

// Marks a volume by tag; name and tag come from the same constant, so the object is recognisable
// either way.
engine::GameObject& KeepClearArea(engine::App& app, const engine::Vector3& centre,
                                  const engine::Vector3& size) {
    engine::GameObject& area = app.CreateGameObject(Utils::NON_SPAWN_AREA_TAG);
    area.SetTag(Utils::NON_SPAWN_AREA_TAG);
    area.transform().SetPosition(centre);
    auto& volume = area.AddComponent<engine::BoxCollider>();
    volume.SetSize(size);
    // As a trigger the volume can be detected but does not block anything that moves through it.
    volume.SetIsTrigger(true);
    return area;
}

// The intro's view points under one parent and its two cameras, both off until the intro runs.
// The handler is added while its object is inactive, so that it starts (and its intro begins) only
// once its fields are set.
MapIntroHandler& Intro(engine::App& app, const std::vector<engine::Vector3>& introViews, bool startOnItsOwn) {
    engine::GameObject& intro = app.CreateGameObject("Map Intro");
    // Everything below is created while this object is inactive; the matching SetActive(true) must
    // stay the last step before the return.
    intro.SetActive(false);
    engine::GameObject& views = app.CreateGameObject("Intro Views", &intro.transform());
    // The views keep the order of the list and are numbered from 1, so the first position becomes
    // "View 1". An empty list leaves the parent without children.
    for (size_t i = 0; i < introViews.size(); ++i)
        app.CreateGameObject("View " + std::to_string(i + 1), &views.transform())
            .transform()
            .SetPosition(introViews[i]);
    // Makes one of the two intro cameras under the inactive object. Each starts disabled, so
    // neither takes over the picture by merely existing.
    auto camera = [&](const char* name) -> engine::FreeLookCamera& {
        auto& cam = app.CreateGameObject(name, &intro.transform()).AddComponent<engine::FreeLookCamera>();
        cam.xAxis.inputAxisName.clear();  // the intro drives these cameras, not the pointer
        cam.yAxis.inputAxisName.clear();
        cam.SetEnabled(false);
        return cam;
    };
    auto& handler = intro.AddComponent<MapIntroHandler>();
    // This has to be set before the activation below, since it decides whether the intro begins by
    // itself. With false, the caller starts it through the returned handler.
    handler.startIntroOnAwake = startOnItsOwn;
    handler.MapIntroViewsParent = engine::Ref<engine::GameObject>(views);
    handler.cinecam1 = engine::Ref<engine::FreeLookCamera>(camera("Intro Camera 1"));
    handler.cinecam2 = engine::Ref<engine::FreeLookCamera>(camera("Intro Camera 2"));
    // Activation lets the handler start with all its fields in place. Fields the caller changes on
    // the returned handler are set only after this point.
    intro.SetActive(true);
    return handler;
}

// Puts the LoadingScreen on the canvas object itself, so call it once per canvas. Only the panel
// and the text are set; there is no cancel button here as there is in the menu.
LoadingScreen& LoadingPanel(engine::App& app, engine::GameObject& canvas) {
    View& loadingPanel = content::ui::Panel(app, canvas, "Loading Panel", View::Animations::FADE_ONLY, false);
    engine::Text& loadingText =
        content::ui::Label(app, content::ui::Content(loadingPanel), "Loading Text", "");
    auto& loading = canvas.AddComponent<LoadingScreen>();
    loading.loadingPanel = engine::Ref<View>(loadingPanel);
    loading.loadingText = engine::Ref<engine::Text>(loadingText);
    return loading;
}

// Adds the pause menu, player counter and spectator controls. Their three managers share one
// "Overlays" object outside the canvas, while the widgets they refer to live on the canvas.
void Overlays(engine::App& app, engine::GameObject& canvas) {
    View& pausePanel = content::ui::Panel(app, canvas, "Pause Menu", View::Animations::POPUP, false);
    engine::GameObject& pauseBody = content::ui::Content(pausePanel);
    View& settings = content::ui::Panel(app, canvas, "Settings", View::Animations::POPUP, false);
    engine::GameObject& overlays = app.CreateGameObject("Overlays");
    auto& pause = overlays.AddComponent<PauseManager>();
    pause.pausePanel = engine::Ref<View>(pausePanel);
    pause.settingsPanel = engine::Ref<View>(settings);
    // The field keeps the button's object, which is why its Button component is fetched again
    // further down to attach the click.
    pause.pauseButton = engine::Ref<engine::GameObject>(
        content::ui::Button(app, canvas, "Pause Button", "II", {880, 480}).gameObject());
    // The handlers capture the PauseManager by reference and name it as the first argument as
    // well, so they depend on it outliving the clicks.
    content::ui::Button(app, pauseBody, "Resume", "RESUME", {0, 60}).onClick.Add(&pause, [&pause] {
        pause.ResumeGame();
    });
    content::ui::Button(app, pauseBody, "Leave", "LEAVE GAME", {0, -60}).onClick.Add(&pause, [&pause] {
        pause.LeaveGame();
    });
    pause.pauseButton->GetComponent<engine::Button>()->onClick.Add(&pause, [&pause] { pause.PauseGame(); });

    engine::GameObject& counterUI = content::ui::Element(app, canvas, "Player Counter", {120, 60}, {0, 480});
    auto& counter = overlays.AddComponent<PlayerCounter>();
    counter.counterUI = engine::Ref<engine::GameObject>(counterUI);
    counter.counterText = engine::Ref<engine::Text>(content::ui::Label(app, counterUI, "Count", "0"));

    engine::GameObject& tpv = app.CreateGameObject("TPV Camera");
    // No reference to this camera is stored here, so code that needs it has to look it up, for
    // instance by this tag. It stays disabled until something enables it.
    tpv.SetTag("TPV Camera");
    auto& spectatorCamera = tpv.AddComponent<engine::FreeLookCamera>();
    spectatorCamera.SetEnabled(false);
    View& spectatePanel = content::ui::Panel(app, canvas, "Spectate", View::Animations::FADE_ONLY, false);
    auto& spectate = overlays.AddComponent<SpectateManager>();
    spectate.spectatePanel = engine::Ref<View>(spectatePanel);
    spectate.rightButton =
        engine::Ref<engine::Button>(content::ui::Button(app, canvas, "Spectate Right", ">", {800, 0}));
    spectate.leftButton =
        engine::Ref<engine::Button>(content::ui::Button(app, canvas, "Spectate Left", "<", {-800, 0}));
    // The two arrows are children of the canvas, not of the spectate panel, so hiding the panel
    // would not hide them. They are switched off one by one and must be switched on the same way.
    spectate.rightButton->gameObject().SetActive(false);
    spectate.leftButton->gameObject().SetActive(false);
}

// Creates the whole round interface and the networked MapManager. The end window is built first
// because the manager's fields point to its panel, image and text.
MapManager& RoundFlow(engine::App& app, SpawnRange& spawnRange) {
    engine::GameObject& canvas = content::ui::Canvas(app, "Map Canvas");
    View& banner = content::ui::Panel(app, canvas, "End Window", View::Animations::POPUP, false);
    engine::GameObject& bannerContent = content::ui::Content(banner);
    // The image shares the object of the panel's content and the text is a child of it, so one
    // picture backs the closing message.
    auto& bannerImage = bannerContent.AddComponent<engine::Image>();
    engine::Text& bannerText = content::ui::Label(app, bannerContent, "End Window Text", "");

    // The returned LoadingScreen is not kept; it remains reachable as a component of the canvas.
    LoadingPanel(app, canvas);
    Overlays(app, canvas);

    engine::GameObject& object = app.CreateGameObject("Map Manager");
    object.AddComponent<net::NetworkObject>();
    auto& manager = object.AddComponent<MapManager>();
    // The range is only referred to: the caller creates it and must keep it alive for as long as
    // the manager uses it.
    manager.spawnRange = engine::Ref<SpawnRange>(spawnRange);
    manager.endWindowPanel = engine::Ref<View>(banner);
    manager.endWindow = engine::Ref<engine::Image>(bannerImage);
    manager.endWindowText = engine::Ref<engine::Text>(bannerText);
    return manager;
}

}  // namespace content::map
