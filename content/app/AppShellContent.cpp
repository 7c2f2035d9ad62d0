/*
 * Builds the sign-in and menu scenes in code and registers the named assets they look up.
 * RegisterAppShellContent fills the App's clip, feature and texture registries, then hands the two
 * build functions to the scene manager. Inside a build function the widgets are created before the
 * references to them are stored in the managers, so the order of the blocks matters. From then on
 * a click travels from a button's onClick through a small lambda to a panel or a manager. The
 * returned scene struct passes on the parts that further content, such as AddMenuEconomy, can
 * build on.
 */
#include "content/Content.h"
#include "content/QualityLevels.h"
#include "content/Scenes.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderFeature.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/app/BuildConfiguration.h"
#include "game/app/DiscordController.h"
#include "game/app/GameConfiguration.h"
#include "game/app/GameLoader.h"
#include "game/app/GameManager.h"
#include "game/app/MenuHeadController.h"
#include "game/app/Utils.h"
#include "game/app/ads/BannerAds.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/ErrorScreen.h"
#include "game/app/ui/ExitWindowHandler.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/app/ui/ProfileUIHandler.h"
#include "game/app/ui/UIHider.h"
#include "game/app/ui/ViewManager.h"

namespace content {
namespace {

// These names are registry keys: RegisterAppShellContent stores the assets under them and the
// scene builders ask for them by the same constants. A new clip or texture therefore needs both a
// registration and a lookup.
constexpr const char* kClickClip = "button_click";
constexpr const char* kSignInMusic = "signin_music";
constexpr const char* kMenuMusic = "menu_music";
constexpr const char* kBackgroundTexture = "menu_pattern";
constexpr engine::Vector2 kBackgroundSpeed{0.02f, 0.01f};

// The menus' scrolling background: soft diagonal stripes of two blues that tile seamlessly.
std::shared_ptr<engine::Texture> MakeBackgroundPattern() {
    // The size has to be a multiple of 32, the length of one light and dark pair, or the stripes
    // would break where two tiles meet. 64 holds two pairs.
    constexpr int kSize = 64;
    // Four bytes per pixel, row after row: 64 * 64 * 4 = 16384 bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Pixels with the same x + y share a colour, so the stripes run diagonally, 16 pixels
            // wide along a row. At x = 63, y = 0 the quotient is 3, which is odd and gives the
            // darker blue; the next tile starts at quotient 0, even and lighter, just as 64 / 16 =
            // 4 would have been.
            const bool stripe = ((x + y) / 16) % 2 == 0;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
            p[0] = stripe ? 38 : 30;
            p[1] = stripe ? 92 : 74;
            p[2] = stripe ? 168 : 140;
            p[3] = 255;
        }
    return std::make_shared<engine::Texture>(kSize, kSize, std::move(pixels));
}

// A shape of the avatar's stand-in body: a primitive of `color` below `parent`.
void AddBodyPart(engine::App& app, engine::GameObject& parent, engine::PrimitiveType type,
                 const engine::Vector3& position, const engine::Vector3& scale, engine::Color color) {
    engine::GameObject& part = app.CreateGameObject("Body", &parent.transform());
    // Position and scale are local to the part. The scale stays on the part's own transform, so it
    // stretches neither the parent nor the other parts.
    part.transform().SetLocalPosition(position);
    part.transform().SetLocalScale(scale);
    auto& renderer = part.AddComponent<engine::MeshRenderer>();
    renderer.mesh = engine::Meshes::Of(app).Get(type);
    // The colour goes to a new entry in this renderer's own material list, while the mesh comes
    // from the App's mesh store by primitive type.
    renderer.materials.emplace_back().SetColor(color);
}

// A scene's sound manager with its music (faded in at once) and the click sound.
void AddAudioManager(engine::App& app, const std::string& musicClip) {
    engine::GameObject& object = app.CreateGameObject("AudioManager");
    auto& click = object.AddComponent<engine::AudioSource>();
    // The click must wait until it is asked for, whereas the music below is set to start by
    // itself.
    click.playOnAwake = false;
    click.clip = engine::AudioClips::Of(app).Find(kClickClip);
    // Separate mixer groups for the click and the music allow their volumes to be controlled
    // apart.
    click.outputAudioMixerGroup = "SFX";
    auto& manager = object.AddComponent<AudioManager>();
    manager.buttonClickAudioSource = engine::Ref<engine::AudioSource>(click);
    // The music gets no AudioSource in this function: it is only described, and the description is
    // moved into the manager's list. Its name is the clip's key, so both scenes can use this
    // helper with different music.
    Sound music;
    music.name = musicClip;
    music.clip = engine::AudioClips::Of(app).Find(musicClip);
    music.group = "Music";
    music.volume = 0.8f;
    music.loop = true;
    music.playOnAwake = true;
    manager.sounds.push_back(std::move(music));
}

// Builder of the sign-in scene. The version label and the loading panel are made ahead of the
// references that GameConfiguration and GameLoader keep to them. Only the canvas is handed back to
// the caller.
SignInScene BuildSignIn(engine::App& app) {
    engine::GameObject& canvas = ui::Canvas(app, "SignInCanvas");
    ui::ScrollingBackground(app, canvas, kBackgroundTexture, kBackgroundSpeed);
    // The version sits at the bottom edge whatever the screen's height.
    engine::Text& buildLabel = ui::Label(app, canvas, "BuildTypeText", "v" + app.application().version);
    auto& buildRect = *buildLabel.GetComponent<engine::RectTransform>();
    // Equal minimum and maximum anchors pin the label to a single point, the middle of the bottom
    // edge. The anchored position then lifts it 40 units from there.
    buildRect.SetAnchorMin({0.5f, 0});
    buildRect.SetAnchorMax({0.5f, 0});
    buildRect.SetAnchoredPosition({0, 40});

    auto& config = app.CreateGameObject("GameConfiguration").AddComponent<GameConfiguration>();
    config.Apply(BuildConfiguration::Current());
    config.buildTypeText = engine::Ref<engine::Text>(buildLabel);

    View& loadingPanel = ui::Panel(app, canvas, "LoadingPanel", View::Animations::FADE_ONLY, false);
    // The text starts empty; the loader receives a reference to it below, together with the panel
    // around it.
    engine::Text& loadingText = ui::Label(app, ui::Content(loadingPanel), "LoadingText", "");

    auto& loader = app.CreateGameObject("GameLoader").AddComponent<GameLoader>();
    loader.loadingPanel = engine::Ref<View>(loadingPanel);
    loader.loadingText = engine::Ref<engine::Text>(loadingText);
    // The loader gets the features in the order of the name list, the same list that
    // RegisterAppShellContent walks, so a name added there reaches both places.
    for (const char* feature : kAmbientOcclusionFeatures)
        loader.SSAO.push_back(engine::RenderFeatures::Of(app).Get(feature));

    app.CreateGameObject("DiscordController").AddComponent<DiscordController>();
    AddAudioManager(app, kSignInMusic);
    return SignInScene{canvas};
}

// The menu's camera and the avatar's look target, which follows the pointer. The camera stands at
// z = 0 looking along +z, so the target's world z is also its depth in front of the camera (the look
// target takes the point under the pointer at that depth).
void AddMenuCameraAndLookTarget(engine::App& app) {
    engine::GameObject& cameraObject = app.CreateGameObject("Main Camera");
    // The tag marks this camera as the main one for code that looks it up by tag rather than by
    // reference.
    cameraObject.SetTag(engine::Camera::kMainCameraTag);
    cameraObject.transform().SetPosition({0, 1.2f, 0});
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.backgroundColor = engine::Color(0.12f, 0.2f, 0.36f);

    engine::GameObject& sun = app.CreateGameObject("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<engine::Light>();

    // The avatar faces the camera; its look target floats in front of its face.
    engine::GameObject& avatar = app.CreateGameObject("MenuAvatar");
    // The half turn about y points the avatar's local +z back at the camera, so offsets in front
    // of its face are positive local z values.
    avatar.transform().SetPositionAndRotation({0, 0, 4}, engine::Quaternion::Euler(0, 180, 0));
    AddBodyPart(app, avatar, engine::PrimitiveType::Capsule, {0, 0.75f, 0}, {0.8f, 0.55f, 0.8f},
                engine::Color(0.95f, 0.45f, 0.3f));
    AddBodyPart(app, avatar, engine::PrimitiveType::Sphere, {0, 1.6f, 0}, {0.6f, 0.6f, 0.6f},
                engine::Color(1, 0.85f, 0.7f));
    engine::GameObject& headTarget = app.CreateGameObject("HeadTarget", &avatar.transform());
    // Local z = 2 becomes world z = 4 - 2 = 2 after the half turn, so the target starts halfway
    // between avatar and camera, at depth 2. Its height of 1.6 equals that of the head sphere's
    // centre, which makes the resting gaze level.
    headTarget.transform().SetLocalPosition({0, 1.6f, 2});
    auto& head = avatar.AddComponent<MenuHeadController>();
    // The controller sits on the avatar and needs both references: the target it works with and
    // the camera through which the pointer is turned into a point in the world.
    head.headTarget = engine::Ref<engine::GameObject>(headTarget);
    head.cam = engine::Ref<engine::Camera>(camera);
}

// Builder of the menu scene. It creates the camera and avatar, then the panels with their widgets,
// then the managers that refer to them, and connects the buttons last, when both ends of each
// click exist.
MenuScene BuildMenu(engine::App& app) {
    AddMenuCameraAndLookTarget(app);
    engine::GameObject& canvas = ui::Canvas(app, "MenuCanvas");
    ui::ScrollingBackground(app, canvas, kBackgroundTexture, kBackgroundSpeed);

    View& mainMenu = ui::Panel(app, canvas, "MainMenu", View::Animations::NONE, false, true);
    engine::GameObject& menuContent = ui::Content(mainMenu);
    engine::Button& profileButton = ui::Button(app, menuContent, "ProfileButton", "PROFILE", {0, 100});
    engine::Button& signOutButton = ui::Button(app, menuContent, "SignOutButton", "SIGN OUT", {0, 0});
    engine::Button& rateButton = ui::Button(app, menuContent, "RateButton", "RATE US", {0, -100});
    engine::Button& leaderboardButton =
        ui::Button(app, menuContent, "LeaderboardButton", "LEADERBOARD", {0, -200});

    View& profilePanel = ui::Panel(app, canvas, "ProfilePanel", View::Animations::POPUP, true);
    engine::GameObject& profileContent = ui::Content(profilePanel);
    // The handler lives on the panel's own object, while its text and buttons sit in the panel's
    // content.
    auto& profile = profilePanel.gameObject().AddComponent<ProfileUIHandler>();
    profile.profileDescriptionText =
        engine::Ref<engine::Text>(ui::Label(app, profileContent, "Description", ""));
    engine::Button& copyButton = ui::Button(app, profileContent, "CopyIdButton", "COPY ID", {0, -120});
    engine::Button& profileClose = ui::Button(app, profileContent, "CloseButton", "CLOSE", {0, -200});

    View& errorPanel = ui::Panel(app, canvas, "ErrorPanel", View::Animations::POPUP, true);
    engine::GameObject& errorContent = ui::Content(errorPanel);
    engine::Text& errorTitle = ui::Label(app, errorContent, "ErrorTitle", "", {0, 120});
    engine::Text& errorDescription = ui::Label(app, errorContent, "ErrorDescription", "", {0, 20});
    engine::Button& errorClose = ui::Button(app, errorContent, "OkButton", "OK", {0, -150});

    // Both answers of this dialog go through ExitWindowHandler, connected below, instead of hiding
    // the panel directly, so the handler learns of a cancel as well as of a quit.
    View& exitPanel = ui::Panel(app, canvas, "ExitPanel", View::Animations::POPUP, false);
    engine::GameObject& exitContent = ui::Content(exitPanel);
    ui::Label(app, exitContent, "Question", "Do you want to quit?", {0, 100});
    engine::Button& quitButton = ui::Button(app, exitContent, "QuitButton", "QUIT", {-160, -100});
    engine::Button& cancelButton = ui::Button(app, exitContent, "CancelButton", "CANCEL", {160, -100});

    View& loadingPanel = ui::Panel(app, canvas, "LoadingPanel", View::Animations::FADE_ONLY, false);
    engine::GameObject& loadingContent = ui::Content(loadingPanel);
    engine::Text& loadingText = ui::Label(app, loadingContent, "LoadingText", "");
    engine::Button& cancelSession =
        ui::Button(app, loadingContent, "CancelSessionButton", "CANCEL", {0, -150});

    // The managers share one object, so they are activated and destroyed together and a sibling
    // can be reached through GetComponent.
    engine::GameObject& shell = app.CreateGameObject("MenuManagers");
    auto& views = shell.AddComponent<ViewManager>();
    // The main menu is the view that ViewManager is given as its default; the popups are not
    // entered here.
    views.defaultView = engine::Ref<View>(mainMenu);
    shell.AddComponent<BannerAds>();
    auto& manager = shell.AddComponent<GameManager>();
    // The manager holds the buttons' objects, not their Button components, which lets it switch a
    // whole button on or off.
    manager.rateButton = engine::Ref<engine::GameObject>(rateButton.gameObject());
    manager.leaderboardButton = engine::Ref<engine::GameObject>(leaderboardButton.gameObject());
    auto& errors = shell.AddComponent<ErrorScreen>();
    errors.ErrorPanel = engine::Ref<View>(errorPanel);
    errors.errorTitle = engine::Ref<engine::Text>(errorTitle);
    errors.errorDescription = engine::Ref<engine::Text>(errorDescription);
    auto& exit = shell.AddComponent<ExitWindowHandler>();
    exit.exitPanel = engine::Ref<View>(exitPanel);
    auto& loading = shell.AddComponent<LoadingScreen>();
    loading.loadingPanel = engine::Ref<View>(loadingPanel);
    loading.loadingText = engine::Ref<engine::Text>(loadingText);
    loading.cancelSessionButton = engine::Ref<engine::GameObject>(cancelSession.gameObject());
    shell.AddComponent<DiscordController>();
    shell.AddComponent<UIHider>();

    // Each lambda captures a reference to the component itself, not to a local of this function,
    // so it stays usable after the builder returns, for as long as that component lives. The first
    // argument to Add names the same object as the capture; keep the two in step when changing a
    // handler.
    profileButton.onClick.Add(&profilePanel, [&profilePanel] { profilePanel.Show(); });
    profileClose.onClick.Add(&profilePanel, [&profilePanel] { profilePanel.Hide(); });
    copyButton.onClick.Add(&profile, [&profile] { profile.CopyUserId(); });
    signOutButton.onClick.Add(&manager, [&manager] { manager.SignOut(); });
    rateButton.onClick.Add(&manager, [&manager] { manager.OpenURL("https://partygame.example/rate"); });
    leaderboardButton.onClick.Add(&manager, [&manager] { manager.ShowLeaderboardUI(); });
    errorClose.onClick.Add(&errorPanel, [&errorPanel] { errorPanel.Hide(); });
    quitButton.onClick.Add(&exit, [&exit] { exit.ExitGame(); });
    cancelButton.onClick.Add(&exit, [&exit] { exit.CancelExit(); });

    AddAudioManager(app, kMenuMusic);
    // The struct is filled by position, so these values must follow the order of its fields.
    return MenuScene{canvas, views, loading};
}

}  // namespace

// Entry point of this area. The assets are registered ahead of the scenes, so that the lookups by
// name inside the builders have something to find whenever a builder runs.
void RegisterAppShellContent(engine::App& app) {
    auto& clips = engine::AudioClips::Of(app);
    clips.Add(kClickClip, 0.2f);
    clips.Add(kSignInMusic, 90);
    clips.Add(kMenuMusic, 120);
    // The returned feature is dropped: the call matters here only for what Get does with the name.
    // BuildSignIn asks for the same names again and keeps the results.
    for (const char* feature : kAmbientOcclusionFeatures) engine::RenderFeatures::Of(app).Get(feature);
    engine::Textures::Of(app).Set(kBackgroundTexture, MakeBackgroundPattern());
    // The builder is passed as a function, and its return type must match the scene type given as
    // the template argument.
    app.sceneManager().RegisterScene<SignInScene>(Utils::SIGNIN_SCENE, BuildSignIn);
    app.sceneManager().RegisterScene<MenuScene>(Utils::MENU_SCENE, BuildMenu);
}

}  // namespace content
