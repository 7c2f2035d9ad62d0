/*
 * Passes hand-made SDL events straight to an SdlInputFeed and checks both results: the state in
 * the app's Input and the pointer events that the UI delivers to a button. A test sends the events
 * of one frame, calls Frame to close the batch and step the app, and then reads Input or the
 * journal in `witness`. Edges such as a key going down, deltas and touch phases belong to a single
 * frame, so which events share a Frame call matters.
 */
#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/window/SdlInputFeed.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

// A button-sized target at the screen's centre that writes down the pointer events it receives.
class PointerWitness : public Behaviour,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IPointerClickHandler {
public:
    // Must be set before the first pointer event, since Write uses it unchecked; the fixture
    // points it at `witness`.
    std::vector<std::string>* journal = nullptr;
    void OnPointerDown(PointerEventData& d) override { Write("down", d); }
    void OnPointerUp(PointerEventData& d) override { Write("up", d); }
    void OnPointerClick(PointerEventData& d) override { Write("click", d); }

private:
    // Appends entries such as "down -1 400,300": the event, the pointer id and the position cut to
    // whole pixels, y counted from the bottom. The left mouse button has id -1, the right one -2,
    // and a touch its small finger id.
    void Write(const char* what, const PointerEventData& d) {
        journal->push_back(std::string(what) + " " + std::to_string(d.pointerId) + " " +
                           std::to_string(static_cast<int>(d.position.x)) + "," +
                           std::to_string(static_cast<int>(d.position.y)));
    }
};

// The button is 200 x 100 around (400, 300), so it covers x 300 to 500 and y 250 to 350; events
// elsewhere leave no entry in the journal.
struct InputFeedTest : enginetest::UiTest<> {
    window::SdlInputFeed feed{app};

    InputFeedTest() {
        GameObject& button = app.CreateGameObject("Button");
        button.transform().SetParent(&canvas->gameObject().transform());
        auto& rect = button.AddComponent<RectTransform>();
        rect.SetSizeDelta({200, 100});
        button.AddComponent<Image>();
        button.AddComponent<PointerWitness>().journal = &witness;
    }

    void Send(SDL_Event event) { feed.Handle(event); }
    // SDL_Event is a union whose motion and button members are laid out differently, so the
    // coordinates go into the member that fits the type. `button` has no effect on a motion, and
    // xrel and yrel stay 0 unless the test sets them.
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    // SDL gives finger positions as fractions of the window, from 0 to 1 with y from the top:
    // (0.25, 0) becomes (200, 600) in an 800 x 600 window.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    // The feed closes its batch before the step, so that the app sees what was sent since the last
    // Frame as one frame's input.
    void Frame() {
        feed.EndFrameEvents();
        app.Step(0.02f);
    }
};

TEST_F(InputFeedTest, MouseClicksReachInputAndTheUiWithYFlipped) {
    // The window is 800 x 600: SDL's (400, 200) from the top is (400, 400) from the bottom, off the
    // button; (400, 300) is its centre.
    SDL_Event motion = Mouse(SDL_MOUSEMOTION, 400, 200);
    motion.motion.xrel = 5;
    motion.motion.yrel = 10;
    Send(motion);
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 400, 300));
    Frame();
    // The press follows the motion in the same frame and carries its own position, which wins over
    // (400, 400). The delta comes from xrel and yrel, with y negated because SDL counts downwards.
    EXPECT_EQ(app.input().mousePosition(), (Vector2{400, 300}));
    EXPECT_EQ(app.input().pointerDelta(), (Vector2{5, -10}));
    EXPECT_TRUE(app.input().GetMouseButtonDown(0));
    Send(Mouse(SDL_MOUSEBUTTONUP, 402, 301));
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 400, 300, SDL_BUTTON_RIGHT));
    Frame();
    EXPECT_TRUE(app.input().GetMouseButtonUp(0));
    EXPECT_TRUE(app.input().GetMouseButton(1));
    // The release lies 2 pixels further right, but no motion event came in this frame, so the
    // delta is zero.
    EXPECT_EQ(app.input().pointerDelta(), Vector2::zero());
    // The release at SDL's (402, 301) is 600 - 301 = 299 from the bottom and still on the button,
    // so a click follows it. The right button is still held and has no click yet.
    EXPECT_EQ(witness, (std::vector<std::string>{"down -1 400,300", "up -1 402,299", "click -1 402,299",
                                                 "down -2 400,300"}));
}

TEST_F(InputFeedTest, FingersGetSmallIdsAndPhasesFrameByFrame) {
    Send(Finger(SDL_FINGERDOWN, 9001, 0.5f, 0.5f));  // the button's centre
    Send(Finger(SDL_FINGERDOWN, 42, 0.25f, 0.0f));   // top-left quarter
    Frame();
    ASSERT_EQ(app.input().touchCount(), 2);
    EXPECT_EQ(app.input().GetTouch(0).fingerId, 0);
    EXPECT_EQ(app.input().GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(app.input().GetTouch(1).fingerId, 1);
    EXPECT_EQ(app.input().GetTouch(1).position, (Vector2{200, 600}));

    Send(Finger(SDL_FINGERMOTION, 42, 0.25f, 0.5f));
    Frame();
    EXPECT_EQ(app.input().GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(app.input().GetTouch(1).phase, TouchPhase::Moved);
    // The finger went from the top edge, y 600, to the middle, y 300.
    EXPECT_EQ(app.input().GetTouch(1).deltaPosition, (Vector2{0, -300}));

    Send(Finger(SDL_FINGERUP, 9001, 0.5f, 0.5f));
    Send(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));  // lands while the first is lifting: its id is still taken
    Frame();
    // A lifted finger is still listed for the frame that reports it as Ended, and leaves the list
    // in the next one.
    ASSERT_EQ(app.input().touchCount(), 3);
    EXPECT_EQ(app.input().GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(app.input().GetTouch(2).fingerId, 2);
    Frame();
    ASSERT_EQ(app.input().touchCount(), 2);  // the lifted finger is gone
    Send(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
    Frame();
    // Touches are listed in the order they landed, not by id: the newest is at index 2 although
    // its id is 0.
    EXPECT_EQ(app.input().GetTouch(2).fingerId, 0);  // the lowest free id again
    // Fingers 42 and 8 have no entries: they land at (200, 600) and about (720, 60), both off the
    // button.
    EXPECT_EQ(witness, (std::vector<std::string>{"down 0 400,300", "up 0 400,300", "click 0 400,300",
                                                 "down 2 400,300"}));
}

TEST_F(InputFeedTest, MouseAsTouchMakesThePrimaryButtonFingerZeroAndIgnoresSynthesisedMice) {
    feed.mouseAsTouch = true;
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 400, 300));
    SDL_Event fromTouch = Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    fromTouch.button.which = SDL_TOUCH_MOUSEID;  // SDL's copy of a touch: seen as the touch only
    Send(fromTouch);
    Frame();
    ASSERT_EQ(app.input().touchCount(), 1);
    EXPECT_EQ(app.input().GetTouch(0).fingerId, 0);
    // The left press is seen as a touch and not also as a mouse button.
    EXPECT_FALSE(app.input().GetMouseButton(0));
    EXPECT_FALSE(app.input().GetMouseButton(1));
    // xrel is 0 here, so the Moved phase cannot come from SDL's relative motion.
    Send(Mouse(SDL_MOUSEMOTION, 410, 300));
    Frame();
    EXPECT_EQ(app.input().GetTouch(0).phase, TouchPhase::Moved);
    Send(Mouse(SDL_MOUSEBUTTONUP, 410, 300));
    Frame();
    EXPECT_EQ(app.input().GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(witness, (std::vector<std::string>{"down 0 400,300", "up 0 410,300", "click 0 410,300"}));
}

TEST_F(InputFeedTest, KeysTextAndWheel) {
    auto& field = app.CreateGameObject("Field").AddComponent<InputField>();
    field.ActivateInputField();
    std::string submitted;
    field.onSubmit.Add(&field, [&submitted](const std::string& text) { submitted = text; });

    Send(Key(SDL_KEYDOWN, SDLK_a));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "h\xC3\xA9y");  // "héy", UTF-8
    Send(text);
    Send(Key(SDL_KEYDOWN, SDLK_BACKSPACE));
    Send(Key(SDL_KEYDOWN, SDLK_BACKSPACE, true));  // held: repeats edit, not the key's edge
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = -1.5f;
    Send(wheel);
    Frame();
    EXPECT_TRUE(app.input().GetKeyDown(KeyCode::A));
    EXPECT_TRUE(app.input().GetKeyDown(KeyCode::Backspace));
    EXPECT_EQ(app.input().mouseScrollDelta(), (Vector2{0, -1.5f}));
    // The A key press types nothing by itself; text comes from SDL_TEXTINPUT. The first Backspace
    // removes "y" and the repeat removes "é", two bytes, as one character, which leaves "h".
    EXPECT_EQ(field.text(), "h");

    Send(Key(SDL_KEYUP, SDLK_a));
    Send(Key(SDL_KEYDOWN, SDLK_RETURN));
    Frame();
    EXPECT_TRUE(app.input().GetKeyUp(KeyCode::A));
    EXPECT_EQ(app.input().mouseScrollDelta(), Vector2::zero());
    EXPECT_EQ(submitted, "h");
    EXPECT_FALSE(field.isFocused());
}

}  // namespace
