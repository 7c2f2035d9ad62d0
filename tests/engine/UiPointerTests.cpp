#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

// Records the pointer events it receives as "<name> <event>".
class PointerSpy : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    PointerSpy(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void OnPointerDown(PointerEventData&) override { log_.push_back(name_ + " down"); }
    void OnPointerUp(PointerEventData&) override { log_.push_back(name_ + " up"); }
    void OnPointerClick(PointerEventData&) override { log_.push_back(name_ + " click"); }
    void OnPointerEnter(PointerEventData&) override { log_.push_back(name_ + " enter"); }
    void OnPointerExit(PointerEventData&) override { log_.push_back(name_ + " exit"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

struct Pointer : enginetest::UiTest<> {
    std::vector<std::string>& log = witness;
    EventSystem& events = EventSystem::Of(app);

    // An element whose lower-left corner sits at (x, y) of its parent's lower-left corner.
    GameObject& Element(const std::string& name, RectTransform& parent, Rect r, bool image = true) {
        GameObject& object = app.CreateGameObject(name, &parent.transform());
        auto& rt = object.AddComponent<RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta({r.width, r.height});
        rt.SetAnchoredPosition({r.x, r.y});
        if (image) object.AddComponent<Image>();
        return object;
    }
    static RectTransform& RectOf(GameObject& o) { return *o.GetComponent<RectTransform>(); }
    void Tap(Vector2 at, int id = -1) {
        events.PointerDown(id, at);
        events.PointerUp(id, at);
    }
};

TEST_F(Pointer, HitTestFindsTheTopmostRaycastTarget) {
    GameObject& back = Element("back", *canvas, {0, 0, 800, 600});
    GameObject& button = Element("button", *canvas, {100, 100, 200, 100});
    GameObject& badge = Element("badge", RectOf(button), {50, 20, 100, 50});
    GameObject& label = Element("label", RectOf(button), {0, 0, 200, 30});
    label.GetComponent<Image>()->raycastTarget = false;

    EXPECT_EQ(events.Raycast({160, 130}), &badge);   // children above parents
    EXPECT_EQ(events.Raycast({110, 110}), &button);  // the label is no raycast target
    EXPECT_EQ(events.Raycast({50, 50}), &back);
    EXPECT_EQ(events.Raycast({-5, 50}), nullptr);

    badge.GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(events.Raycast({160, 130}), &button);
    button.AddComponent<CanvasGroup>().blocksRaycasts = false;  // the whole button lets the pointer through
    badge.GetComponent<Image>()->SetEnabled(true);
    EXPECT_EQ(events.Raycast({160, 130}), &back);
    back.SetActive(false);
    EXPECT_EQ(events.Raycast({160, 130}), nullptr);

    // A kept overlay (the persistent scene) lies over the scene's own elements.
    back.SetActive(true);
    GameObject& overlayCanvas = app.CreateGameObject("Overlay");
    overlayCanvas.AddComponent<RectTransform>();
    GameObject& toast = Element("toast", RectOf(overlayCanvas), {0, 0, 400, 300});
    app.DontDestroyOnLoad(overlayCanvas);
    GameObject& late = Element("late", *canvas, {0, 0, 800, 600});  // created later, but in the scene
    EXPECT_EQ(events.Raycast({50, 50}), &toast);
    EXPECT_EQ(events.Raycast({500, 400}), &late);
}

TEST_F(Pointer, AButtonClicksWhenReleasedOverTheObjectItWasPressedOn) {
    GameObject& object = Element("play", *canvas, {100, 100, 200, 100});
    GameObject& icon = Element("icon", RectOf(object), {10, 10, 40, 40});  // no handler of its own
    Element("elsewhere", *canvas, {500, 100, 100, 100});
    auto& button = object.AddComponent<Button>();
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });

    Tap({150, 150});
    Tap({120, 120});  // on the icon: the nearest parent with a click handler is the button
    EXPECT_EQ(clicks, 2);
    events.PointerDown(-1, {150, 150});
    events.PointerUp(-1, {550, 150});  // released elsewhere
    events.PointerDown(-1, {550, 150});
    events.PointerUp(-1, {150, 150});  // pressed elsewhere
    EXPECT_EQ(clicks, 2);
    button.interactable = false;
    Tap({150, 150});
    button.interactable = true;
    icon.AddComponent<CanvasGroup>().interactable = false;  // only the icon's subtree: the button is above it
    Tap({150, 150});
    object.AddComponent<CanvasGroup>().interactable = false;
    Tap({150, 150});
    EXPECT_EQ(clicks, 3);
}

TEST_F(Pointer, EventsGoToTheNearestHandlerAndHoverTracksEnterAndExit) {
    GameObject& panel = Element("panel", *canvas, {0, 0, 400, 400});
    GameObject& item = Element("item", RectOf(panel), {100, 100, 100, 100});
    GameObject& deco = Element("deco", RectOf(item), {0, 0, 50, 50});  // no handlers
    panel.AddComponent<PointerSpy>(log, "panel");
    item.AddComponent<PointerSpy>(log, "item");

    PointerEventData data;
    EXPECT_EQ(events.SendPointerDown(deco, data), &item);
    GameObject& loose = app.CreateGameObject("loose");
    EXPECT_EQ(events.SendPointerDown(loose, data), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"item down"}));
    log.clear();

    events.PointerMove(-1, {120, 120});  // onto deco: enter item and panel, innermost first
    events.PointerMove(-1, {180, 180});  // still inside item: nothing
    events.PointerMove(-1, {300, 300});  // panel only
    events.PointerMove(-1, {600, 500});  // off everything
    EXPECT_EQ(log, (std::vector<std::string>{"item enter", "panel enter", "item exit", "panel exit"}));
    log.clear();

    Tap({160, 160}, 3);  // a finger: it leaves when lifted
    EXPECT_EQ(log, (std::vector<std::string>{"item enter", "panel enter", "item down", "item up",
                                             "item click", "item exit", "panel exit"}));
}

TEST_F(Pointer, DraggingAScrollViewMovesItsContentAndCancelsTheButtonPress) {
    GameObject& view = Element("view", *canvas, {100, 100, 200, 200});
    GameObject& content = Element("content", RectOf(view), {0, -400, 200, 600}, false);
    GameObject& row = Element("row", RectOf(content), {0, 500, 200, 100});  // visible at the top
    auto& scroll = view.AddComponent<ScrollRect>();
    scroll.content = RectOf(content);
    scroll.horizontal = false;
    int clicks = 0;
    row.AddComponent<Button>().onClick.Add([&] { ++clicks; });
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1, 1e-4f);

    // Elastic: pulled past the top while dragging, back when released; the row never clicks. The
    // drag counts from where it began, once the pointer has left the threshold.
    events.PointerDown(0, {150, 250});
    events.PointerDrag(0, {150, 245});  // within the threshold: no drag yet
    events.PointerDrag(0, {150, 200});  // the drag begins here
    EXPECT_NEAR(RectOf(content).anchoredPosition().y, -400, 1e-3f);
    events.PointerDrag(0, {150, 150});
    EXPECT_NEAR(RectOf(content).anchoredPosition().y, -450, 1e-3f);
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1.125f, 1e-4f);
    events.PointerUp(0, {150, 250});
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(RectOf(content).anchoredPosition().y, -400, 1e-3f);

    events.PointerDown(0, {150, 150});
    events.PointerDrag(0, {150, 170});
    events.PointerDrag(0, {150, 270});
    events.PointerUp(0, {150, 270});
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.75f, 1e-4f);

    scroll.movementType = ScrollRect::MovementType::Clamped;
    events.PointerDown(0, {150, 110});
    events.PointerDrag(0, {150, 130});
    events.PointerDrag(0, {150, 590});  // far beyond the bottom of the content
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0, 1e-4f);
    events.PointerUp(0, {150, 590});

    scroll.SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(RectOf(content).anchoredPosition().y, -200, 1e-3f);
    // Back at the top, a tap without a drag clicks the row.
    scroll.SetVerticalNormalizedPosition(1);
    Tap({150, 250}, 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Pointer, SliderFollowsThePointerAndAPressElsewhereEndsEditing) {
    GameObject& bar = Element("bar", *canvas, {100, 100, 200, 20});
    auto& slider = bar.AddComponent<Slider>();
    slider.SetMaxValue(10);
    events.PointerDown(-1, {150, 110});
    EXPECT_NEAR(slider.value(), 2.5f, 1e-4f);
    events.PointerDrag(-1, {700, 110});  // beyond the end: the maximum
    EXPECT_EQ(slider.value(), 10);
    events.PointerUp(-1, {700, 110});

    GameObject& fieldObject = Element("field", *canvas, {100, 300, 200, 40});
    auto& field = fieldObject.AddComponent<InputField>();
    field.onEndEdit.Add([&](const std::string& text) { log.push_back("end " + text); });
    Tap({150, 310});
    EXPECT_TRUE(field.isFocused());
    field.AppendText("abc");
    Tap({150, 310});  // on the field again: it stays focused
    EXPECT_TRUE(field.isFocused());
    Tap({600, 500});  // elsewhere, even on nothing
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(log, (std::vector<std::string>{"end abc"}));
}

}  // namespace
