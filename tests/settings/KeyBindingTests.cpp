/*
 * Rebinds keys by starting to listen for an action, feeding key presses frame by frame, and
 * checking the binding, the notice and the listener panel. A table covers single rebindings, and
 * the tests after it cover sequences: cancelling, handing a key from one action to another,
 * resetting, switching actions while listening and the order of the ready event. The bindings are
 * read through Utils, while the stored values come from the client's preferences. Listening begins
 * with a Set...Key call and needs at least one later frame to take a key.
 */
#include <string>
#include <vector>

#include "game/app/Utils.h"
#include "game/app/ui/Toast.h"
#include "game/app/ui/View.h"
#include "tests/settings/SettingsFixture.h"

namespace settingstest {
namespace {

using engine::KeyCode;

// One rebinding: the action's change button, then the keys pressed frame by frame.
struct ListenCase {
    const char* name;
    // Called on the client's keys handler; it starts the listening, and the key arrives with the
    // frames below.
    void (KeyboardControlsHandler::*change)();
    // The keys of one inner list go down together and are released in a following frame before the
    // next list is pressed.
    std::vector<std::vector<KeyCode>> frames;
    // A function instead of a value, because the binding has to be read after the frames have run.
    KeyCode (*binding)();
    KeyCode expected;
    std::string notice;  // the notice showing at the end
    bool stillListening;
};

// Jump, Ready and Attack return the current binding by value, in the shape that
// ListenCase::binding takes.
KeyCode Jump() {
    return Utils::jumpKeyCode();
}
KeyCode Ready() {
    return Utils::readyKeyCode();
}
KeyCode Attack() {
    return Utils::attackKeyCode();
}

TEST_F(SettingsFixture, ListeningAcceptsFreeKeysAndRefusesTakenOrReservedOnes) {
    using K = KeyboardControlsHandler;
    // The expected keys rest on the defaults: Space for jump, E for ready and C for crouch. A
    // refused key leaves the binding alone and the listening open, which is why Tab followed by R
    // ends with R bound. An action may be given the key it already has. L and J pressed together
    // give J although L is listed first, since the choice goes by key code and not by the order of
    // pressing.
    const std::vector<ListenCase> cases = {
        {"a free key", &K::SetJumpKey, {{KeyCode::K}}, Jump, KeyCode::K, "K is set to Jump Key!", false},
        {"its own key",
         &K::SetJumpKey,
         {{KeyCode::Space}},
         Jump,
         KeyCode::Space,
         "Space is set to Jump Key!",
         false},
        {"another action's key",
         &K::SetJumpKey,
         {{KeyCode::C}},
         Jump,
         KeyCode::Space,
         "C key is already in use!",
         true},
        {"a movement key",
         &K::SetReadyKey,
         {{KeyCode::W}},
         Ready,
         KeyCode::E,
         "W key is already in use!",
         true},
        {"an arrow",
         &K::SetReadyKey,
         {{KeyCode::LeftArrow}},
         Ready,
         KeyCode::E,
         "LeftArrow key is already in use!",
         true},
        {"Return",
         &K::SetReadyKey,
         {{KeyCode::Return}},
         Ready,
         KeyCode::E,
         "Return key is already in use!",
         true},
        {"refused, then a free key",
         &K::SetReadyKey,
         {{KeyCode::Tab}, {KeyCode::R}},
         Ready,
         KeyCode::R,
         "R is set to Ready Key!",
         false},
        {"two keys in one frame: the lower code wins",
         &K::SetJumpKey,
         {{KeyCode::L, KeyCode::J}},
         Jump,
         KeyCode::J,
         "J is set to Jump Key!",
         false},
        {"a mouse button",
         &K::SetAttackKey,
         {{KeyCode::Mouse1}},
         Attack,
         KeyCode::Mouse1,
         "Mouse1 is set to Attack Key!",
         false},
        {"Escape cancels",
         &K::SetJumpKey,
         {{KeyCode::Escape}},
         Jump,
         KeyCode::Space,
         "Operation Cancelled!",
         false},
    };
    for (const ListenCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case has its own folder, so a binding stored by one case can't change the defaults
        // the next one relies on.
        testsupport::TempDir install;
        SettingsClient client(install.path(), {});
        client.Step();
        (client.keys->*test.change)();
        for (const auto& frame : test.frames) client.Press(frame);
        client.StepFor(0.6f);  // the listener panel's fade completes

        EXPECT_EQ(test.binding(), test.expected);
        EXPECT_EQ(Toast::currentText(), test.notice);
        EXPECT_EQ(client.keys->keyListenerPanel->isOpen(), test.stillListening);
    }
}

TEST_F(SettingsFixture, EscapeStoresTheUnchangedKeyAgainAndEndsWithTheCancelNotice) {
    auto client = Started();
    client->keys->SetSprintKey();
    // The key is set by hand and one frame is run, so the notice is read in the same frame that
    // handled Escape; Press would have run a second.
    client->app.input().SetKey(KeyCode::Escape, true);
    client->Step();
    // The confirmation is replaced by the cancel notice in the same frame; the binding was stored
    // again unchanged.
    EXPECT_EQ(Toast::currentText(), "Operation Cancelled!");
    EXPECT_EQ(client->Int(KeyboardControlsHandler::SPRINT_KEY), static_cast<int>(KeyCode::LeftShift));
    EXPECT_EQ(Utils::sprintKeyCode(), KeyCode::LeftShift);
}

TEST_F(SettingsFixture, AFreedKeyCanBeTakenAndAResetRestoresEveryDefault) {
    auto client = Started();
    client->keys->SetCrouchKey();
    client->Press({KeyCode::X});
    client->keys->SetJumpKey();
    client->Press({KeyCode::C});  // crouch gave C up
    EXPECT_EQ(Utils::jumpKeyCode(), KeyCode::C);
    EXPECT_EQ(Utils::crouchKeyCode(), KeyCode::X);

    client->keys->ResetToDefault();
    EXPECT_EQ(Utils::jumpKeyCode(), KeyCode::Space);
    EXPECT_EQ(Utils::crouchKeyCode(), KeyCode::C);
    // The list of used keys has to follow the reset too, with jump in slot 0 and crouch in slot 1.
    // If it kept X or lost C, later listening would refuse a free key or accept a taken one.
    EXPECT_EQ(client->keys->usedKeyCodes[0], KeyCode::Space);
    EXPECT_EQ(client->keys->usedKeyCodes[1], KeyCode::C);
    EXPECT_EQ(client->keys->usedKeyCodes.size(), 15u);
    // 99 is the integer value of KeyCode::C, which is the form in which a binding is stored.
    EXPECT_EQ(client->Int(KeyboardControlsHandler::CROUCH_KEY), 99);
}

TEST_F(SettingsFixture, StartingAnotherListeningEndsTheFirst) {
    auto client = Started();
    client->keys->SetJumpKey();
    // No key has been pressed yet, so the first listening is still open. K must go to crouch
    // alone, and jump must keep Space.
    client->keys->SetCrouchKey();
    client->Press({KeyCode::K});
    EXPECT_EQ(Utils::crouchKeyCode(), KeyCode::K);
    EXPECT_EQ(Utils::jumpKeyCode(), KeyCode::Space);
}

TEST_F(SettingsFixture, TheReadyBindingRaisesItsEventBeforeItsLabelsChange) {
    auto client = Started();
    std::vector<std::string> labelsAtEvent;
    // The label is read inside the callback, so the text records its state at that moment: "R over
    // E" means the new code arrived while the label still showed the old key.
    client->keys->onReadyKeyChanged.Add([&](KeyCode code) {
        labelsAtEvent.push_back(engine::KeyCodeName(code) + " over " + client->keys->readyKeyUIText->text);
    });
    int otherEvents = 0;
    client->keys->SetJumpKey();
    client->Press({KeyCode::K});
    // The count is taken before the ready key is touched, so it covers the jump rebinding alone.
    otherEvents = static_cast<int>(labelsAtEvent.size());
    client->keys->SetReadyKey();
    client->Press({KeyCode::R});
    EXPECT_EQ(otherEvents, 0);
    EXPECT_EQ(labelsAtEvent, std::vector<std::string>{"R over E"});
    EXPECT_EQ(client->keys->readyKeyUIText->text, "R");
}

}  // namespace
}  // namespace settingstest
