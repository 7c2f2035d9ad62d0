/*
 * Drives UI widgets on a live test App through their public calls, then checks both their state
 * and the exact order of their notifications. Callbacks added by Watch append short strings such
 * as "t on" or "end gg" to one shared list, which is compared whole at the end of a test, so an
 * extra, lost or reordered event fails it. Steps build on the state left by earlier ones, so
 * moving one changes the expected list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

struct Widgets : enginetest::AppTest<> {
    // Members declared here are destroyed before those of the base fixture, so a list owned by
    // this struct would already be gone if teardown still fired a callback.
    std::vector<std::string>& seen = witness;  // notifications; the App's teardown ends editing

    template <class T>
    T& Widget(const std::string& name) {
        return app.CreateGameObject(name).AddComponent<T>();
    }
    void Watch(Toggle& t, const std::string& name) {
        // The name is captured by value because the callback outlives this call.
        t.onValueChanged.Add([this, name](bool on) { seen.push_back(name + (on ? " on" : " off")); });
    }
    void Watch(InputField& f) {
        f.onValueChanged.Add([this](const std::string& s) { seen.push_back("changed " + s); });
        f.onEndEdit.Add([this](const std::string& s) { seen.push_back("end " + s); });
        f.onSubmit.Add([this](const std::string& s) { seen.push_back("submit " + s); });
    }
};

TEST_F(Widgets, ToggleNotifiesOnlyOnARealChange) {
    Toggle& t = Widget<Toggle>("ready");
    Watch(t, "t");
    t.SetIsOn(false);  // already off
    t.SetIsOn(true);
    t.SetIsOn(true);
    // Silent, but it does change the state: the click below therefore turns the toggle on again
    // and gives the second "t on".
    t.SetIsOnWithoutNotify(false);
    EXPECT_FALSE(t.isOn());
    PointerEventData click;
    t.OnPointerClick(click);  // a click flips
    t.interactable = false;
    t.OnPointerClick(click);  // ignored while not interactable
    t.interactable = true;
    // The toggle's own flag is back to true here, so only the group can block the next click.
    t.gameObject().AddComponent<CanvasGroup>().interactable = false;
    t.OnPointerClick(click);  // also when its group says so
    EXPECT_TRUE(t.isOn());
    EXPECT_EQ(seen, (std::vector<std::string>{"t on", "t on"}));
}

TEST_F(Widgets, ToggleGroupKeepsExactlyOneOnUnlessSwitchingOffIsAllowed) {
    ToggleGroup& group = Widget<ToggleGroup>("tabs");
    Toggle& a = Widget<Toggle>("a");
    Toggle& b = Widget<Toggle>("b");
    a.SetGroup(&group);
    b.SetGroup(&group);
    Watch(a, "a");
    Watch(b, "b");
    a.SetIsOn(true);
    b.SetIsOn(true);   // a goes off first, then b reports on
    b.SetIsOn(false);  // the last one on stays on
    EXPECT_TRUE(b.isOn());
    EXPECT_EQ(group.ActiveToggle(), &b);
    group.allowSwitchOff = true;
    b.SetIsOn(false);
    EXPECT_FALSE(group.AnyTogglesOn());
    EXPECT_EQ(seen, (std::vector<std::string>{"a on", "a off", "b on", "b off"}));
}

TEST_F(Widgets, SliderClampsRoundsAndNotifiesOnlyOnARealChange) {
    Slider& s = Widget<Slider>("players");
    std::vector<float> values;
    s.onValueChanged.Add([&](float v) { values.push_back(v); });
    s.SetMaxValue(30);
    // Lowering nothing, the maximum of 30 left 0 in range; raising the minimum moves the value and
    // records the first 2.
    s.SetMinValue(2);  // the value follows the range: 0 -> 2
    s.SetWholeNumbers(true);
    struct Step {
        float set;
        float expected;
    };
    // Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14. 10.2 and the last 2
    // land on the value already held, so seven steps record only five changes.
    const Step steps[] = {{10.4f, 10}, {10.2f, 10}, {12.5f, 12}, {13.5f, 14}, {99, 30}, {-5, 2}, {2, 2}};
    for (const Step& step : steps) {
        s.SetValue(step.set);
        EXPECT_EQ(s.value(), step.expected) << step.set;
    }
    EXPECT_EQ(values, (std::vector<float>{2, 10, 12, 14, 30, 2}));
    values.clear();
    s.SetValueWithoutNotify(25);
    // 25 was set silently, so the clamp from 25 to 20 is the only entry. At the maximum, the
    // normalized value is (20 - 2) / (20 - 2) = 1.
    s.SetMaxValue(20);  // the range moves the value: notified
    EXPECT_EQ(s.value(), 20);
    EXPECT_NEAR(s.normalizedValue(), 1, 1e-6f);
    EXPECT_EQ(values, (std::vector<float>{20}));
}

TEST_F(Widgets, InputFieldLimitsFiltersAndMasks) {
    InputField& f = Widget<InputField>("name");
    Watch(f);
    f.characterLimit = 5;
    f.SetText("h\xC3\xA9llo world");  // counted in characters, not bytes
    EXPECT_EQ(f.text(), "h\xC3\xA9llo");
    f.SetText("h\xC3\xA9llo!!");  // the same after the cut: no notification
    f.AppendText("x");            // not focused: typing goes nowhere
    f.ActivateInputField();
    f.AppendText("x");  // at the limit
    // Each Backspace removes one whole character and notifies, leaving three; the append then adds
    // "p" and "!" and notifies once for both.
    f.Backspace();
    f.Backspace();
    f.AppendText("p\n!?");  // the control character is dropped; "?" exceeds the limit
    EXPECT_EQ(f.text(), "h\xC3\xA9lp!");
    f.DeactivateInputField();

    struct Case {
        InputContentType type;
        const char* typed;
        const char* text;
        const char* shown;
    };
    // A minus counts only at the start and a second decimal point is dropped. The address loses
    // its leading dot, the doubled dot and the second @. Masking shows one star per character, so
    // the two-byte letter gives one. The password literal is split because "c" is a hex digit and
    // would otherwise extend the \xA9 escape.
    const Case cases[] = {
        {InputContentType::IntegerNumber, "-12-3a4", "-1234", "-1234"},
        {InputContentType::DecimalNumber, "-1.2.5", "-1.25", "-1.25"},
        {InputContentType::Alphanumeric, "ab-c 12_", "abc12", "abc12"},
        {InputContentType::EmailAddress, ".a..b@c@d", "a.b@cd", "a.b@cd"},
        {InputContentType::Password,
         "s\xC3\xA9"
         "cret",
         "s\xC3\xA9"
         "cret",
         "******"},
        {InputContentType::Pin, "12ab34", "1234", "****"},
    };
    for (const Case& c : cases) {
        // A fresh field per case, without Watch, so the list below holds only the events of the
        // first field.
        InputField& field = Widget<InputField>("typed");
        field.contentType = c.type;
        field.ActivateInputField();
        field.AppendText(c.typed);
        EXPECT_EQ(field.text(), c.text) << c.typed;
        EXPECT_EQ(field.displayText(), c.shown) << c.typed;
        field.DeactivateInputField();
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"changed h\xC3\xA9llo", "changed h\xC3\xA9ll", "changed h\xC3\xA9l",
                                        "changed h\xC3\xA9lp!", "end h\xC3\xA9lp!"}));
}

TEST_F(Widgets, EditingEndsOnceWhicheverWayItEnds) {
    InputField& chat = Widget<InputField>("chat");
    InputField& code = Widget<InputField>("code");
    Watch(chat);
    chat.ActivateInputField();
    EXPECT_TRUE(chat.isFocused());
    EXPECT_EQ(EventSystem::Of(app).focusedInputField(), &chat);
    // Taking the focus ends the edit in chat with its text still empty, which records "end ". Only
    // chat is watched, so code adds nothing.
    code.ActivateInputField();  // one field has the focus at a time
    EXPECT_FALSE(chat.isFocused());
    chat.DeactivateInputField();  // not focused: nothing

    chat.ActivateInputField();
    chat.AppendText("gg");
    chat.Submit();  // submit, then end of editing
    chat.Submit();  // no longer focused
    chat.ActivateInputField();
    chat.gameObject().SetActive(false);  // disabling ends editing too
    EXPECT_EQ(EventSystem::Of(app).focusedInputField(), nullptr);

    // Active again, so the refused focus below comes from the interactable flag alone.
    chat.gameObject().SetActive(true);
    chat.interactable = false;
    chat.ActivateInputField();
    EXPECT_FALSE(chat.isFocused());
    EXPECT_EQ(seen, (std::vector<std::string>{"end ", "changed gg", "submit gg", "end gg", "end gg"}));
}

TEST_F(Widgets, ButtonClicksOnlyWhileItAcceptsInput) {
    Button& b = Widget<Button>("play");
    int clicks = 0;
    b.onClick.Add([&] { ++clicks; });
    // The only click that counts. Each block below is lifted before the next is tried, so every
    // refusal has a single cause.
    b.Click();
    b.interactable = false;
    b.Click();
    b.interactable = true;
    b.SetEnabled(false);
    b.Click();
    b.SetEnabled(true);
    b.gameObject().SetActive(false);
    b.Click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, RichTextStripKeepsWhatAReaderSees) {
    struct Case {
        const char* text;
        std::string visible;
    };
    const std::string sprite(RichText::kSpritePlaceholder);
    // Tag names match in any case. Unknown tags, unfinished tags and a color tag without a value
    // stay as text, though its closing tag is still removed. Text after noparse is kept verbatim,
    // to the end if it is never closed. In "<<b>x</b>" the first "<" is plain text and the scan
    // finds the tag at the second.
    const Case cases[] = {
        {"plain", "plain"},
        {"<b>Username:</b> Ann", "Username: Ann"},
        {"<u><b>Ann:</b></u> hi", "Ann: hi"},
        {"<color=white><noparse><b>not bold</b></noparse></color>", "<b>not bold</b>"},
        {"<COLOR=#FF0000>red</color> <i>it</I> <size=20>big</size>", "red it big"},
        {"Quazels Earned: 5 <sprite=0>", "Quazels Earned: 5 " + sprite},
        {"<sprite name=\"coin\"> x2", sprite + " x2"},
        {"a < b and c > d", "a < b and c > d"},
        {"<unknown>tag</unknown>", "<unknown>tag</unknown>"},
        {"<color>no value</color>", "<color>no value"},
        {"open <b", "open <b"},
        {"<noparse>never closed <b>", "never closed <b>"},
        {"<<b>x</b>", "<x"},
    };
    for (const Case& c : cases) EXPECT_EQ(RichText::StripTags(c.text), c.visible) << c.text;

    Text& label = Widget<Text>("label");
    label.text = "<b>5</b> / 10";
    EXPECT_EQ(label.visibleText(), "5 / 10");
    // The text is not assigned again: the same string reads differently once the flag is off.
    label.richText = false;  // chat lines: shown exactly as typed
    EXPECT_EQ(label.visibleText(), "<b>5</b> / 10");
}

}  // namespace
