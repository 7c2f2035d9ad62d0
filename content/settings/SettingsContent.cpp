/*
 * Builds the on-screen touch controls and the editor in which they are dragged to new places, and
 * registers both as templates along with the quality levels and the menu's settings. Both builders
 * draw the stick and the round buttons with the same helpers, side areas and design positions, so
 * the editor's demo controls start out where the real ones do. The helpers make only the looks.
 * The live version then adds the joystick, the buttons and the position fixers, while the editor
 * adds dragging within a side area.
 */
#include "content/settings/SettingsContent.h"

#include <string>

#include "content/Scenes.h"
#include "content/settings/SettingsScreen.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Slider.h"
#include "game/app/Utils.h"
#include "game/app/ui/View.h"
#include "game/player/TouchField.h"
#include "game/settings/DraggableUI.h"
#include "game/settings/MobileControlsHandler.h"
#include "game/settings/TouchControls.h"
#include "game/settings/UIPositionFixer.h"

namespace content {

namespace {

using engine::Vector2;

// The two side areas, as fractions of the screen: the stick's side and the buttons' side.
constexpr Vector2 kLeftAnchorMin{0, 0}, kLeftAnchorMax{0.4f, 0.6f};
// The areas cover the lower 60% of the screen and leave the middle fifth of its width free. On a
// canvas of 1000 by 500 each is 400 wide and 300 high.
constexpr Vector2 kRightAnchorMin{0.6f, 0}, kRightAnchorMax{1, 0.6f};

// Design positions (canvas units from the control's corner of its side area).
constexpr Vector2 kStickPosition{220, 220};
// The x values of the buttons are negative because they count leftwards from the right edge of
// their area, while the stick counts rightwards from the left edge.
constexpr Vector2 kSprintPosition{-330, 150};
// Jump and crouch are 170 apart in height. With centred pivots their half sizes, 80 and 70, leave
// a gap of 20 between them, so a larger button needs a new position as well.
constexpr Vector2 kJumpPosition{-160, 250};
constexpr Vector2 kCrouchPosition{-160, 80};

// The two colours of a toggle. RoundButton paints ring and label in the unused one, the same
// colour TouchControls receives as its unused colour, so a new button starts out looking switched
// off.
const engine::Color kUsedColor{1, 0.8f, 0.1f, 1};
const engine::Color kUnusedColor = engine::Color::white();

// Makes the object fill the given fraction of its parent and follow the parent's size: with no
// size delta and no offset, the anchors alone set the rectangle. An existing RectTransform is
// reused, and its former size and position are overwritten.
engine::RectTransform& Stretch(engine::GameObject& object, Vector2 min = {0, 0}, Vector2 max = {1, 1}) {
    auto* rect = object.GetComponent<engine::RectTransform>();
    if (!rect) rect = &object.AddComponent<engine::RectTransform>();
    rect->SetAnchorMin(min);
    rect->SetAnchorMax(max);
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
    return *rect;
}

// An area without a picture of its own. The controls are its children, so moving it takes them
// along.
engine::GameObject& Side(engine::GameObject& parent, const std::string& name, Vector2 min, Vector2 max) {
    engine::GameObject& side = parent.app().CreateGameObject(name, &parent.transform());
    Stretch(side, min, max);
    return side;
}

// A control of `size` anchored at one bottom corner of its side area.
engine::GameObject& CornerControl(engine::GameObject& side, const std::string& name, float cornerX,
                                  float size, Vector2 position, const std::string& sprite) {
    // Counts on ui::Element having added a RectTransform, which is used below without a check.
    // Both anchors are the same point, so the control keeps its size however large the area is; a
    // cornerX of 0 means the left corner and 1 the right.
    engine::GameObject& control = ui::Element(side.app(), side, name, {size, size});
    auto& rect = *control.GetComponent<engine::RectTransform>();
    rect.SetAnchorMin({cornerX, 0});
    rect.SetAnchorMax({cornerX, 0});
    rect.SetAnchoredPosition(position);
    control.AddComponent<engine::Image>().sprite = sprite;
    return control;
}

// Makes only the two images. BuildTouchControls adds the Joystick afterwards and looks up the knob
// by the name "Handle", so the editor can show the same stick without it reacting as one.
engine::GameObject& Stick(engine::GameObject& side) {
    engine::GameObject& stick =
        CornerControl(side, "Joystick", 0, 260, kStickPosition, "joystick_background");
    engine::GameObject& handle = ui::Element(side.app(), stick, "Handle", {110, 110});
    handle.AddComponent<engine::Image>().sprite = "joystick_handle";
    // Lets the pointer through to the background image, the object that carries the Joystick or
    // the drag component.
    handle.GetComponent<engine::Image>()->raycastTarget = false;
    return stick;
}

// A round touch button with its toggle ring and label.
engine::GameObject& RoundButton(engine::GameObject& side, const std::string& name, float size,
                                Vector2 position, const std::string& caption) {
    // Adds no Button component, since the editor's copies must not act as buttons. The child names
    // "Outline" and "Label" are looked up by BuildTouchControls and have to stay the same in both
    // places.
    engine::GameObject& button = CornerControl(side, name, 1, size, position, "touch_button");
    engine::GameObject& ring = ui::Element(side.app(), button, "Outline", {size, size});
    auto& outline = ring.AddComponent<engine::Image>();
    outline.sprite = "touch_button_outline";
    outline.color = kUnusedColor;
    // The ring is as large as the button and lies over it, so it would otherwise take the button's
    // touches.
    outline.raycastTarget = false;
    engine::Text& label = ui::Label(side.app(), button, "Label", caption);
    label.color = kUnusedColor;
    label.fontSize = 28;
    return button;
}

// Used for the live controls only; the editor's copies get a DraggableUI instead.
UIPositionFixer& Fix(engine::GameObject& control, UIPositionFixer::BUTTON which) {
    auto& fixer = control.AddComponent<UIPositionFixer>();
    fixer.button = which;
    return fixer;
}

// The component T of the named child, or null.
template <class T>
T* Child(engine::GameObject& object, const char* child) {
    // Gives null both when there is no child of that name and when the child lacks the component.
    // A renamed child thus still compiles and shows up only as an empty reference.
    engine::Transform* t = object.transform().Find(child);
    return t ? t->gameObject().GetComponent<T>() : nullptr;
}

}  // namespace

// Builds everything under the root and returns the component with its references filled in. The
// order of creation is also the order of layering, so moving a block changes what lies on top.
TouchControls& BuildTouchControls(engine::GameObject& root) {
    engine::App& app = root.app();
    Stretch(root);
    auto& touch = root.AddComponent<TouchControls>();
    touch.usedColor = kUsedColor;
    touch.unUsedColor = kUnusedColor;

    // Built first so that every control above it takes the pointer before the look area does.
    engine::GameObject& look = app.CreateGameObject("Look Area", &root.transform());
    Stretch(look);
    // Invisible, but the image is what the pointer hits; without it the look area would receive no
    // touches.
    look.AddComponent<engine::Image>().color = engine::Color::clear();
    touch.touchField = engine::Ref<TouchField>(look.AddComponent<TouchField>());

    engine::GameObject& controls = app.CreateGameObject("Controls", &root.transform());
    Stretch(controls);
    // The stick, the buttons and the aim mark hang from this object and can be hidden with it. The
    // crosshair, the health bar and the hurt overlay hang from the root, so they stay.
    touch.touchControlUIs = engine::Ref<engine::GameObject>(controls);

    engine::GameObject& left = Side(controls, "Left Controls", kLeftAnchorMin, kLeftAnchorMax);
    engine::GameObject& right = Side(controls, "Right Controls", kRightAnchorMin, kRightAnchorMax);
    touch.leftControlsRect = engine::Ref<engine::RectTransform>(left.GetComponent<engine::RectTransform>());
    touch.rightControlsRect = engine::Ref<engine::RectTransform>(right.GetComponent<engine::RectTransform>());

    engine::GameObject& stick = Stick(left);
    auto& joystick = stick.AddComponent<engine::Joystick>();
    joystick.useArrowKeys = true;  // the keyboard moves the character through the same stick on desktops
    joystick.handle = engine::Ref<engine::RectTransform>(Child<engine::RectTransform>(stick, "Handle"));
    touch.joystick = engine::Ref<engine::Joystick>(joystick);
    Fix(stick, UIPositionFixer::BUTTON::JOYSTICK);

    engine::GameObject& sprint = RoundButton(right, "Sprint Button", 140, kSprintPosition, "SPRINT");
    engine::GameObject& jump = RoundButton(right, "Jump Button", 160, kJumpPosition, "JUMP");
    engine::GameObject& crouch = RoundButton(right, "Crouch Button", 140, kCrouchPosition, "CROUCH");
    touch.sprintButton = engine::Ref<engine::Button>(sprint.AddComponent<engine::Button>());
    touch.jumpButton = engine::Ref<engine::Button>(jump.AddComponent<engine::Button>());
    touch.crouchButton = engine::Ref<engine::Button>(crouch.AddComponent<engine::Button>());
    // Only sprint and crouch hand over their rings and labels. Jump has both as well, but
    // TouchControls gets no reference to them.
    touch.sprintButtonOutline = engine::Ref<engine::Image>(Child<engine::Image>(sprint, "Outline"));
    touch.crouchButtonOutline = engine::Ref<engine::Image>(Child<engine::Image>(crouch, "Outline"));
    touch.sprintButtonText = engine::Ref<engine::Text>(Child<engine::Text>(sprint, "Label"));
    touch.crouchButtonText = engine::Ref<engine::Text>(Child<engine::Text>(crouch, "Label"));
    Fix(sprint, UIPositionFixer::BUTTON::SPRINT);
    Fix(jump, UIPositionFixer::BUTTON::JUMP);
    Fix(crouch, UIPositionFixer::BUTTON::CROUCH);

    engine::Button& ready = ui::Button(app, controls, "Ready Button", "READY");
    auto& readyRect = *ready.gameObject().GetComponent<engine::RectTransform>();
    // Anchored to the top right corner, so the offset runs 200 to the left and 120 down.
    readyRect.SetAnchorMin({1, 1});
    readyRect.SetAnchorMax({1, 1});
    readyRect.SetAnchoredPosition({-200, -120});
    touch.readyButton = engine::Ref<engine::Button>(ready);

    engine::GameObject& aim = ui::Element(app, controls, "Aim", {64, 64});
    auto& aimImage = aim.AddComponent<engine::Image>();
    aimImage.sprite = "aim";
    // Lies in the middle of the look area, so it must not take the drags that start there. The
    // same goes for the crosshair.
    aimImage.raycastTarget = false;
    touch.aimUI = engine::Ref<engine::GameObject>(aim);

    engine::GameObject& crosshair = ui::Element(app, root, "Crosshair", {24, 24});
    auto& crosshairImage = crosshair.AddComponent<engine::Image>();
    crosshairImage.sprite = "crosshair";
    crosshairImage.raycastTarget = false;
    touch.crosshair = engine::Ref<engine::GameObject>(crosshair);

    engine::GameObject& bar = ui::Element(app, root, "Health Bar", {420, 36});
    auto& barRect = *bar.GetComponent<engine::RectTransform>();
    barRect.SetAnchorMin({0, 1});
    barRect.SetAnchorMax({0, 1});
    // Measured from the top left corner. With a centred pivot, half of the 420 width leaves a
    // margin of 50 on the left.
    barRect.SetAnchoredPosition({260, -50});
    bar.AddComponent<engine::Image>().color = engine::Color(0, 0, 0, 0.5f);
    engine::GameObject& fill = ui::Element(app, bar, "Fill", {0, 0});
    Stretch(fill);
    fill.AddComponent<engine::Image>().color = engine::Color(0.85f, 0.15f, 0.15f, 1);
    auto& slider = bar.AddComponent<engine::Slider>();
    // The maximum goes first, so that 100 is within the range when the value is set. Setting it
    // without notifying keeps listeners from taking the starting value for a change in health.
    slider.SetMaxValue(100);
    slider.SetValueWithoutNotify(100);
    touch.healthSlider = engine::Ref<engine::Slider>(slider);
    engine::Text& number = ui::Label(app, bar, "Value", "100");
    number.fontSize = 26;
    touch.healthSliderText = engine::Ref<engine::Text>(number);

    // Built last, so it covers everything else. It takes no touches, which keeps the controls
    // usable while it is visible.
    View& hurt = ui::Panel(app, root, "Hurt Overlay", View::Animations::FADE_ONLY, false);
    hurt.GetComponent<engine::Image>()->color = engine::Color(0.8f, 0, 0, 0.35f);
    hurt.GetComponent<engine::Image>()->raycastTarget = false;
    touch.damageHurtUI = engine::Ref<View>(hurt);
    return touch;
}

// The demo controls are children of the bounds they are dragged in, so their positions count from
// the same corners as those of the live controls.
MobileControlsHandler& BuildTouchLayoutEditor(engine::GameObject& root) {
    engine::App& app = root.app();
    Stretch(root);
    auto& editor = root.AddComponent<MobileControlsHandler>();

    engine::GameObject& left = Side(root, "Left Bounds", kLeftAnchorMin, kLeftAnchorMax);
    engine::GameObject& right = Side(root, "Right Bounds", kRightAnchorMin, kRightAnchorMax);
    for (engine::GameObject* side : {&left, &right})
        side->AddComponent<engine::Image>().color = engine::Color(1, 1, 1, 0.08f);
    editor.leftBounds = engine::Ref<engine::RectTransform>(left.GetComponent<engine::RectTransform>());
    editor.rightBounds = engine::Ref<engine::RectTransform>(right.GetComponent<engine::RectTransform>());

    // Makes a control draggable within its bounds and returns its rectangle, which is what the
    // editor keeps of it.
    auto draggable = [](engine::GameObject& control, engine::GameObject& bounds) {
        auto& drag = control.AddComponent<DraggableUI>();
        drag.boundsRect = engine::Ref<engine::RectTransform>(bounds.GetComponent<engine::RectTransform>());
        return engine::Ref<engine::RectTransform>(control.GetComponent<engine::RectTransform>());
    };
    editor.demoJoystickUI = draggable(Stick(left), left);
    editor.demoSprintUI =
        draggable(RoundButton(right, "Sprint Button", 140, kSprintPosition, "SPRINT"), right);
    editor.demoJumpUI = draggable(RoundButton(right, "Jump Button", 160, kJumpPosition, "JUMP"), right);
    editor.demoCrouchUI =
        draggable(RoundButton(right, "Crouch Button", 140, kCrouchPosition, "CROUCH"), right);

    engine::Button& flip = ui::Button(app, root, "Flip Button", "FLIP", {-170, 0});
    engine::Button& reset = ui::Button(app, root, "Reset Button", "RESET", {170, 0});
    // Bound to the editor: the buttons never call it once it is gone.
    flip.onClick.Add(&editor, [&editor] { editor.FlipControls(); });
    reset.onClick.Add(&editor, [&editor] { editor.ResetButtonPositions(); });
    return editor;
}

// The two builders return a reference that the templates have no use for, so the lambdas drop it.
// The quality levels are set up right away, while AddMenuSettings is handed over as an extension
// of the menu scene.
void RegisterSettingsContent(engine::App& app) {
    app.RegisterTemplate(kTouchControlsTemplate, [](engine::GameObject& root) { BuildTouchControls(root); });
    app.RegisterTemplate(kTouchLayoutEditorTemplate,
                         [](engine::GameObject& root) { BuildTouchLayoutEditor(root); });
    SetUpQualityLevels(app);
    app.sceneManager().ExtendScene<MenuScene>(Utils::MENU_SCENE, AddMenuSettings);
}

}  // namespace content
