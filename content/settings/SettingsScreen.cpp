/*
 * Builds the settings screen in code: panels, tab pages and rows come from the small row helpers,
 * and the settings components that work them are added to one shared "SettingsManagers" object.
 * Each tab builder creates its component, builds the rows, stores references to the widgets in the
 * component's fields and binds the buttons to its methods. BuildSettingsScreen runs these builders
 * in order and returns the two components a scene needs, and AddMenuSettings puts the screen in
 * the menu behind a button. The listeners refer straight to components and views, so those have to
 * outlive the clicks.
 */
#include "content/settings/SettingsScreen.h"

#include <functional>
#include <string>
#include <vector>

#include "content/QualityLevels.h"
#include "content/Scenes.h"
#include "content/settings/SettingsContent.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/platform/QualitySettings.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderFeature.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/settings/AudioSettingsManager.h"
#include "game/settings/ControlsGuide.h"
#include "game/settings/GraphicsSettingsManager.h"
#include "game/settings/KeyboardControlsHandler.h"
#include "game/settings/SettingsManager.h"
#include "game/settings/VideoSettingsManager.h"

namespace content {
namespace {

// Mixer group volumes in decibels: silent at the left end, unattenuated at the right.
constexpr float kVolumeMin = -80, kVolumeMax = 0;
// Limits of the field of view slider, passed to SliderRow as they are.
constexpr float kFovMin = 50, kFovMax = 90;
// Distance from one row's centre to the next. Rows are 70 high, so 10 pixels stay free between
// neighbours.
constexpr float kRowHeight = 80;
// All bits set, so the mask holds every layer; its counterpart below holds none.
constexpr int kEverythingMask = ~0;
constexpr int kNothingMask = 0;

// Deduces the type from the argument, so the many field assignments below need not spell it out.
// The result is a reference to an existing object and does not own it.
template <class T>
engine::Ref<T> RefTo(T& target) {
    return engine::Ref<T>(target);
}

// Registers `action` with `target` as the listener's owner. Pass the object that the lambda works
// on, as the calls below do, so that listener and object belong together.
void Bind(engine::Button& button, engine::Behaviour& target, std::function<void()> action) {
    button.onClick.Add(&target, std::move(action));
}

// The caption sits left of the row's centre, which leaves the right side for the control the
// caller adds. `y` counts from the parent's centre, and callers lower it by kRowHeight for each
// further row.
engine::GameObject& Row(engine::App& app, engine::GameObject& parent, const std::string& name,
                        const std::string& caption, float y) {
    engine::GameObject& row = ui::Element(app, parent, name, {700, 70}, {0, y});
    ui::Label(app, row, "Label", caption, {-200, 0});
    return row;
}

// Takes a finished row instead of building one, so that a caller who also needs the row, for
// instance to lay a cover over it, can keep it. Rows without such a need go through ToggleRow.
engine::Toggle& Toggle(engine::App& app, engine::GameObject& row) {
    engine::GameObject& box = ui::Element(app, row, "Toggle", {60, 60}, {250, 0});
    box.AddComponent<engine::Image>();
    return box.AddComponent<engine::Toggle>();
}

engine::Toggle& ToggleRow(engine::App& app, engine::GameObject& parent, const std::string& name,
                          const std::string& caption, float y) {
    return Toggle(app, Row(app, parent, name, caption, y));
}

// The slider is a child of the row, centred 150 to the right, so its track runs from -30 to 330.
// Just the limits are set here; no value is chosen.
engine::Slider& SliderRow(engine::App& app, engine::GameObject& parent, const std::string& name,
                          const std::string& caption, float y, float min, float max) {
    engine::GameObject& track =
        ui::Element(app, Row(app, parent, name, caption, y), "Slider", {360, 30}, {150, 0});
    track.AddComponent<engine::Image>();
    auto& slider = track.AddComponent<engine::Slider>();
    slider.SetMinValue(min);
    slider.SetMaxValue(max);
    return slider;
}

// A row "caption   <  value  >".
struct ArrowRow {
    // Starts as an empty text; the builder hands it to the settings component as the place to
    // display the current choice.
    engine::Text& value;
    engine::Button& left;
    engine::Button& right;
};
// Builds the widgets without listeners, because each setting steps through its own pair of
// methods. The caller has to bind both buttons and store the three references.
ArrowRow Arrows(engine::App& app, engine::GameObject& parent, const std::string& name,
                const std::string& caption, float y) {
    engine::GameObject& row = Row(app, parent, name, caption, y);
    engine::Button& left = ui::Button(app, row, "Left", "<", {40, 0});
    engine::Text& value = ui::Label(app, row, "Value", "", {160, 0});
    engine::Button& right = ui::Button(app, row, "Right", ">", {280, 0});
    return {value, left, right};
}

// A dimmed cover over a whole row, shown while the row's setting does not apply.
engine::GameObject& Cover(engine::App& app, engine::GameObject& row) {
    // As large as the row itself, so caption and control are both dimmed. Call it after the row's
    // control is built: later children draw over earlier ones, and a cover made first would lie
    // underneath.
    engine::GameObject& cover = ui::Element(app, row, "Block", {700, 70});
    cover.AddComponent<engine::Image>().color = engine::Color(0, 0, 0, 0.5f);
    return cover;
}

// Both sliders share the decibel range, so the component receives their values without a
// conversion here. Music is at 0 and effects one row lower, at -80.
void BuildAudioTab(engine::App& app, engine::GameObject& tab, engine::GameObject& managers) {
    auto& audio = managers.AddComponent<AudioSettingsManager>();
    audio.music_slider = RefTo(SliderRow(app, tab, "Music", "MUSIC", 0, kVolumeMin, kVolumeMax));
    audio.sfx_slider = RefTo(SliderRow(app, tab, "Effects", "EFFECTS", -kRowHeight, kVolumeMin, kVolumeMax));
}

// Fills the component's lists and masks first, then builds the rows from top to bottom while
// wiring each widget into its field.
void BuildGraphicsTab(engine::App& app, engine::GameObject& tab, engine::GameObject& managers) {
    auto& graphics = managers.AddComponent<GraphicsSettingsManager>();
    // The order of kRenderPipelines becomes the order of `qualityLevels`, so reordering that array
    // changes what each index means.
    for (const char* pipeline : kRenderPipelines) graphics.qualityLevels.emplace_back(pipeline);
    // The features are looked up by name in this App's registry, so the component holds the
    // features themselves and not their names.
    for (const char* feature : kAmbientOcclusionFeatures)
        graphics.SSAO.push_back(engine::RenderFeatures::Of(app).Get(feature));
    graphics.defaultLayerMask = kEverythingMask;
    graphics.nothingLayerMask = kNothingMask;

    // Height of the current row. Each later row lowers it inside its own call, so the order of the
    // statements is the order on screen: quality at 0, shadows at -80, grass at -160, water at
    // -240. Moving a statement moves its row.
    float y = 0;
    ArrowRow quality = Arrows(app, tab, "Quality", "QUALITY", y);
    graphics.qualityDisplayText = RefTo(quality.value);
    graphics.leftButton = RefTo(quality.left);
    graphics.rightButton = RefTo(quality.right);
    // Capturing the local reference binds the lambda to the component it refers to, not to a
    // variable of this function, so the listener still works after the builder has returned.
    Bind(quality.left, graphics, [&graphics] { graphics.QualityToggleLeft(); });
    Bind(quality.right, graphics, [&graphics] { graphics.QualityToggleRight(); });

    graphics.shadowToggle = RefTo(ToggleRow(app, tab, "Shadows", "SHADOWS", y -= kRowHeight));
    graphics.grassToggle = RefTo(ToggleRow(app, tab, "Grass", "GRASS", y -= kRowHeight));

    ArrowRow water = Arrows(app, tab, "WaterQuality", "WATER", y -= kRowHeight);
    graphics.waterQualityDisplayText = RefTo(water.value);
    graphics.waterQualityLeftButton = RefTo(water.left);
    graphics.waterQualityRightButton = RefTo(water.right);
    Bind(water.left, graphics, [&graphics] { graphics.WaterQualityToggleLeft(); });
    Bind(water.right, graphics, [&graphics] { graphics.WaterQualityToggleRight(); });

    // The row is kept in a variable because it takes two children: the toggle, then the cover that
    // blocks it.
    engine::GameObject& reflectionRow = Row(app, tab, "WaterReflection", "WATER REFLECTION", y -= kRowHeight);
    graphics.waterReflectionToggle = RefTo(Toggle(app, reflectionRow));
    graphics.waterReflectionBlockUI = RefTo(Cover(app, reflectionRow));
    graphics.ambientOcclusionToggle =
        RefTo(ToggleRow(app, tab, "AmbientOcclusion", "AMBIENT OCCLUSION", y -= kRowHeight));

    // The value text is a child of the slider and not of the row, so its offset of 240 adds to the
    // slider's 150 and puts it 390 right of the row's centre.
    engine::Slider& fov =
        SliderRow(app, tab, "FieldOfView", "FIELD OF VIEW", y -= kRowHeight, kFovMin, kFovMax);
    graphics.fov_slider = RefTo(fov);
    graphics.fov_text = RefTo(ui::Label(app, fov.gameObject(), "Value", "", {240, 0}));

    graphics.postProcessToggle = RefTo(ToggleRow(app, tab, "PostEffects", "POST EFFECTS", y -= kRowHeight));
    // One table entry per effect. `toggle` points at the component's field, which lets the loop
    // fill three different fields with the same code.
    struct Effect {
        const char* name;
        const char* caption;
        engine::Ref<engine::Toggle>* toggle;
    };
    // The post effects row is at -560, so these three land at -640, -720 and -800. An effect added
    // to this list gets its row, toggle and cover without further code.
    for (const Effect& effect : {Effect{"Bloom", "BLOOM", &graphics.bloomToggle},
                                 Effect{"LensFlare", "LENS FLARE", &graphics.lensFlareToggle},
                                 Effect{"MotionBlur", "MOTION BLUR", &graphics.motionBlurToggle}}) {
        engine::GameObject& row = Row(app, tab, effect.name, effect.caption, y -= kRowHeight);
        *effect.toggle = RefTo(Toggle(app, row));
        // The covers are stored in the order of the list above, one for each effect that depends
        // on the post effects switch.
        graphics.blockedUIs.push_back(RefTo(Cover(app, row)));
    }

    // One row below the last effect: `y` is -800 here, so the button sits at -880 and moves down
    // by itself when rows are added.
    Bind(ui::Button(app, tab, "ResetButton", "RESET", {0, y - kRowHeight}), graphics,
         [&graphics] { graphics.ResetToDefault(); });
}

// With just three rows the heights are written out: 0, -80 and -160. A row inserted between them
// means changing the ones below by hand.
void BuildVideoTab(engine::App& app, engine::GameObject& tab, engine::GameObject& managers) {
    auto& video = managers.AddComponent<VideoSettingsManager>();
    ArrowRow mode = Arrows(app, tab, "ScreenMode", "SCREEN MODE", 0);
    video.screenModequalityDisplayText = RefTo(mode.value);
    video.leftButton = RefTo(mode.left);
    video.rightButton = RefTo(mode.right);
    Bind(mode.left, video, [&video] { video.ScreenModeToggleLeft(); });
    Bind(mode.right, video, [&video] { video.ScreenModeToggleRight(); });

    ArrowRow fps = Arrows(app, tab, "FrameRate", "FRAME RATE", -kRowHeight);
    video.fps_display_text = RefTo(fps.value);
    video.fpsLeftButton = RefTo(fps.left);
    video.fpsRightButton = RefTo(fps.right);
    Bind(fps.left, video, [&video] { video.FPSToggleLeft(); });
    Bind(fps.right, video, [&video] { video.FPSToggleRight(); });

    video.vsyncToggle = RefTo(ToggleRow(app, tab, "VSync", "VSYNC", -2 * kRowHeight));
}

// The controls tab's five rows; the keyboard guide shows each binding a second time.
void BuildControlsTab(engine::App& app, engine::GameObject& tab, engine::GameObject& managers,
                      engine::GameObject& canvas, engine::GameObject& guideContent) {
    auto& keys = managers.AddComponent<KeyboardControlsHandler>();
    // The listener panel hangs on the canvas and not on the tab, so it covers the whole screen. It
    // starts closed, and its View is what the component receives to open it.
    View& listener = ui::Panel(app, canvas, "KeyListenerPanel", View::Animations::FADE_ONLY, false);
    ui::Label(app, ui::Content(listener), "Prompt", "Press a key (Escape cancels)");
    keys.keyListenerPanel = RefTo(listener);

    // Ties one action to its two key texts and the method that changes its key. The pointers lead
    // to fields of `keys`, so the loop fills them in place.
    struct Action {
        const char* name;
        const char* caption;
        engine::Ref<engine::Text>* label;
        engine::Ref<engine::Text>* guideLabel;
        void (KeyboardControlsHandler::*set)();
    };
    using K = KeyboardControlsHandler;
    const Action actions[] = {
        {"Jump", "JUMP", &keys.jumpKeyUIText, &keys.jumpKeyUIGuideText, &K::SetJumpKey},
        {"Crouch", "CROUCH", &keys.crouchKeyUIText, &keys.crouchKeyUIGuideText, &K::SetCrouchKey},
        {"Sprint", "SPRINT", &keys.sprintKeyUIText, &keys.sprintKeyUIGuideText, &K::SetSprintKey},
        {"Attack", "ATTACK", &keys.attackKeyUIText, &keys.attackKeyUIGuideText, &K::SetAttackKey},
        {"Ready", "READY", &keys.readyKeyUIText, &keys.readyKeyUIGuideText, &K::SetReadyKey},
    };
    float y = 0;
    for (const Action& action : actions) {
        engine::GameObject& row = Row(app, tab, action.name, action.caption, y);
        *action.label = RefTo(ui::Label(app, row, "Key", "", {40, 0}));
        // The member pointer is copied because the table is a local array: a lambda that referred
        // to `action` would read it after this function has returned.
        auto set = action.set;
        Bind(ui::Button(app, row, "ChangeButton", "CHANGE", {250, 0}), keys, [&keys, set] { (keys.*set)(); });
        // The guide reuses `y` at a smaller scale. The rows at 0, -80, -160, -240 and -320 give
        // hints at 150, 102, 54, 6 and -42, which keeps the five within the card and above its
        // close button at -180.
        engine::GameObject& hint =
            ui::Element(app, guideContent, action.name, {600, 50}, {0, 150 + y * 0.6f});
        ui::Label(app, hint, "Action", action.caption, {-150, 0});
        *action.guideLabel = RefTo(ui::Label(app, hint, "Key", "", {150, 0}));
        y -= kRowHeight;
    }
    // After five rows `y` has reached -400, the first free place below them.
    Bind(ui::Button(app, tab, "ResetButton", "RESET", {0, y}), keys, [&keys] { keys.ResetToDefault(); });
}

// Creates the touch guide itself but takes the keyboard guide from the caller, because the
// controls tab writes its key hints into that same panel.
ControlsGuide& BuildControlsGuide(engine::App& app, engine::GameObject& canvas, engine::GameObject& managers,
                                  View& keyboardGuide) {
    View& touchGuide = ui::Panel(app, canvas, "TouchControlsGuidePanel", View::Animations::POPUP, false);
    auto& guide = managers.AddComponent<ControlsGuide>();
    guide.keyboardControlsGuidePanel = RefTo(keyboardGuide);
    guide.touchControlsGuidePanel = RefTo(touchGuide);
    // The pictures share one position at the centre of the card. Their order in this list is their
    // order in `guides`.
    for (const char* picture : {"MoveGuide", "JumpGuide", "SprintGuide", "AttackGuide"}) {
        engine::GameObject& image = ui::Element(app, ui::Content(touchGuide), picture, {500, 300});
        image.AddComponent<engine::Image>().sprite = picture;
        guide.guides.push_back(RefTo(image));
    }
    // Both panels close through the same component method, so the guide learns of it whichever
    // panel was shown.
    for (View* panel : {&keyboardGuide, &touchGuide})
        Bind(ui::Button(app, ui::Content(*panel), "CloseButton", "OK", {0, -180}), guide,
             [&guide] { guide.CloseGuide(); });
    return guide;
}

}  // namespace

// Needs a canvas that already exists. The returned references point into the managers object, so
// they last as long as that object does and must not be kept beyond its scene.
SettingsScreen BuildSettingsScreen(engine::App& app, engine::GameObject& canvas) {
    // The components live on an object that is always active, so every choice is applied when the
    // scene starts, not only once the panel is first opened.
    engine::GameObject& managers = app.CreateGameObject("SettingsManagers");
    View& panel = ui::Panel(app, canvas, "SettingsPanel", View::Animations::POPUP, true);
    engine::GameObject& content = ui::Content(panel);
    auto& settings = managers.AddComponent<SettingsManager>();
    settings.settingsPanel = RefTo(panel);

    // The tab buttons are 280 wide and 300 apart, which leaves a gap of 20 between them.
    engine::Button& audioButton = ui::Button(app, content, "AudioButton", "AUDIO", {-450, 250});
    engine::Button& graphicsButton = ui::Button(app, content, "GraphicsButton", "GRAPHICS", {-150, 250});
    engine::Button& videoButton = ui::Button(app, content, "VideoButton", "VIDEO", {150, 250});
    engine::Button& controlsButton = ui::Button(app, content, "ControlsButton", "CONTROLS", {450, 250});
    settings.audioButton = RefTo(audioButton);
    settings.graphicsButton = RefTo(graphicsButton);
    settings.videoButton = RefTo(videoButton);
    settings.controlsButton = RefTo(controlsButton);

    engine::GameObject& scroll = ui::Element(app, content, "ScrollView", {760, 420}, {0, -30});
    auto& scrollRect = scroll.AddComponent<engine::ScrollRect>();
    scrollRect.horizontal = false;
    settings.scrollRect = RefTo(scrollRect);

    // Made before the guide and the controls tab because both need it: the guide shows and closes
    // the panel, and the tab fills it with the key hints.
    View& keyboardGuide =
        ui::Panel(app, canvas, "KeyboardControlsGuidePanel", View::Animations::POPUP, false);
    ControlsGuide& guide = BuildControlsGuide(app, canvas, managers, keyboardGuide);

    // The four pages lie at the same place in the scroll view and are 1000 high against its 420,
    // so they are longer than the visible part and are meant to be scrolled.
    auto tab = [&](const char* name) -> engine::GameObject& {
        return ui::Element(app, scroll, name, {760, 1000});
    };
    engine::GameObject& audioTab = tab("AudioContent");
    engine::GameObject& graphicsTab = tab("GraphicsContent");
    engine::GameObject& videoTab = tab("VideoContent");
    engine::GameObject& controlsTab = tab("ControlsContent");
    BuildAudioTab(app, audioTab, managers);
    BuildGraphicsTab(app, graphicsTab, managers);
    BuildVideoTab(app, videoTab, managers);
    BuildControlsTab(app, controlsTab, managers, canvas, ui::Content(keyboardGuide));
    // The results are dereferenced unchecked because ui::Element gives each page a RectTransform.
    // A page built in another way would need one too.
    settings.audioContent = RefTo(*audioTab.GetComponent<engine::RectTransform>());
    settings.graphicsContent = RefTo(*graphicsTab.GetComponent<engine::RectTransform>());
    settings.videoContent = RefTo(*videoTab.GetComponent<engine::RectTransform>());
    settings.controlsContent = RefTo(*controlsTab.GetComponent<engine::RectTransform>());

    // On touch devices the controls tab opens the touch layout editor's panel.
    View& touchLayout = ui::Panel(app, canvas, "MobileControlsPanel", View::Animations::POPUP, true);
    settings.mobileControlsPanel = RefTo(touchLayout);
    BuildTouchLayoutEditor(
        app.CreateGameObject("Touch Layout Editor", &ui::Content(touchLayout).transform()));
    Bind(ui::Button(app, ui::Content(touchLayout), "CloseButton", "CLOSE", {0, -180}), touchLayout,
         [&touchLayout] { touchLayout.Hide(); });

    // Pairs each tab button with the method that opens its page, so the four listeners differ in
    // nothing else.
    struct TabButton {
        engine::Button* button;
        void (SettingsManager::*open)();
    };
    for (const TabButton& tabButton : {TabButton{&audioButton, &SettingsManager::OpenAudioContent},
                                       TabButton{&graphicsButton, &SettingsManager::OpenGraphicsContent},
                                       TabButton{&videoButton, &SettingsManager::OpenVideoContent},
                                       TabButton{&controlsButton, &SettingsManager::OpenControlsContent}}) {
        // Copied for the lambda, since the table entries are temporaries that are gone once the
        // loop ends.
        auto open = tabButton.open;
        Bind(*tabButton.button, settings, [&settings, open] {
            settings.PlayButtonSound();
            (settings.*open)();
        });
    }
    Bind(ui::Button(app, content, "CloseButton", "CLOSE", {0, -290}), panel, [&panel] { panel.Hide(); });
    return {settings, guide};
}

// The menu's settings screen, opened from the main menu; its camera carries the post-processing
// volume the graphics settings switch.
void AddMenuSettings(engine::App& app, MenuScene& menu) {
    SettingsScreen screen = BuildSettingsScreen(app, menu.canvas);
    // A scene without a main camera still gets its settings screen, just without the volume.
    if (engine::Camera* camera = engine::Camera::main(app))
        camera->gameObject().AddComponent<engine::PostProcessVolume>();
    // The path depends on the names given to the main menu's objects. If it finds nothing, the
    // screen exists but gets no button here.
    engine::Transform* mainMenu = menu.canvas.transform().Find("MainMenu/Content");
    if (!mainMenu) return;
    engine::Button& open = ui::Button(app, mainMenu->gameObject(), "SettingsButton", "SETTINGS", {0, -300});
    // Taken out of `screen`, which is a local: the listener then refers to the component itself
    // and not to a struct that ends with this function.
    SettingsManager& settings = screen.settings;
    open.onClick.Add(&settings, [&settings] {
        settings.PlayButtonSound();
        // The panel is looked up at the moment of the click, so a click after the panel is
        // destroyed does nothing more than play the sound.
        if (View* panel = settings.settingsPanel.Get()) panel->Show();
    });
}

void SetUpQualityLevels(engine::App& app) {
    // Copies the names into a vector in array order, so the position of a name in
    // kQualityLevelNames is its level's index.
    app.quality().SetNames(
        std::vector<std::string>(std::begin(kQualityLevelNames), std::end(kQualityLevelNames)));
}

}  // namespace content
