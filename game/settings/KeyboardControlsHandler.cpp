/*
 * Loads, applies and rebinds the action keys, driven by one table that ties each action to its
 * preference, fields, labels and message. Loading, rebinding and resetting all end in Apply, which
 * updates the binding, its published copy, the list of used keys, the stored value and the labels
 * together. Rebinding runs as a coroutine that checks input once per frame and consults the used
 * keys. LoadKeys must run before any Apply or rebinding, because it creates the slots that Apply
 * writes to.
 */
#include "game/settings/KeyboardControlsHandler.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/Toast.h"
#include "game/app/ui/View.h"
#include "game/settings/StoredSettingRules.h"

namespace {
constexpr const char* kCancelledNotice = "Operation Cancelled!";
constexpr const char* kInUseNotice = " key is already in use!";

using Handler = KeyboardControlsHandler;
using engine::KeyCode;

// What differs between the five actions, in slot order: stored key, default, binding, the Utils
// variable it is published in, its two labels and its confirmation.
struct ActionInfo {
    const IntPreference* pref;
    KeyCode Handler::*defaultCode;
    KeyCode Handler::*binding;
    KeyCode Utils::Statics::*published;
    engine::Ref<engine::Text> Handler::*label;
    engine::Ref<engine::Text> Handler::*guideLabel;
    const char* confirmation;  // the key's name, then this
};

// The rows must stay in the order of the Action enum, because its values are used as indices here
// and in usedKeyCodes.
constexpr ActionInfo kActions[Handler::KEYS_LENGTH] = {
    {&LocalPreferences::JUMP_KEY, &Handler::defaultJumpKeyCode, &Handler::jumpKeyCode,
     &Utils::Statics::jumpKeyCode, &Handler::jumpKeyUIText, &Handler::jumpKeyUIGuideText,
     " is set to Jump Key!"},
    {&LocalPreferences::CROUCH_KEY, &Handler::defaultCrouchKeyCode, &Handler::crouchKeyCode,
     &Utils::Statics::crouchKeyCode, &Handler::crouchKeyUIText, &Handler::crouchKeyUIGuideText,
     " is set to Crouch Key!"},
    {&LocalPreferences::SPRINT_KEY, &Handler::defaultSprintKeyCode, &Handler::sprintKeyCode,
     &Utils::Statics::sprintKeyCode, &Handler::sprintKeyUIText, &Handler::sprintKeyUIGuideText,
     " is set to Sprint Key!"},
    {&LocalPreferences::ATTACK_KEY, &Handler::defaultAttackKeyCode, &Handler::attackKeyCode,
     &Utils::Statics::attackKeyCode, &Handler::attackKeyUIText, &Handler::attackKeyUIGuideText,
     " is set to Attack Key!"},
    {&LocalPreferences::READY_KEY, &Handler::defaultReadyKeyCode, &Handler::readyKeyCode,
     &Utils::Statics::readyKeyCode, &Handler::readyKeyUIText, &Handler::readyKeyUIGuideText,
     " is set to Ready Key!"},
};

// The index is not checked; callers pass an Action value or a loop counter from 0 to 4.
const ActionInfo& Info(int action) {
    return kActions[action];
}

void SetLabel(engine::Ref<engine::Text>& label, const std::string& text) {
    if (label) label->text = text;
}
}  // namespace

engine::Ref<KeyboardControlsHandler>& KeyboardControlsHandler::Instance() {
    return engine::App::Current().Instance<KeyboardControlsHandler>();
}

// Starting from the published keys gives a new instance the bindings already in force until Start
// loads the stored ones.
KeyboardControlsHandler::KeyboardControlsHandler()
    : jumpKeyCode(Utils::jumpKeyCode()),
      crouchKeyCode(Utils::crouchKeyCode()),
      sprintKeyCode(Utils::sprintKeyCode()),
      attackKeyCode(Utils::attackKeyCode()),
      readyKeyCode(Utils::readyKeyCode()) {}

void KeyboardControlsHandler::Awake() {
    RegisterFirstInstance(*this);
}

void KeyboardControlsHandler::Start() {
    LoadKeys();
}

engine::KeyCode& KeyboardControlsHandler::Binding(Action action) {
    return this->*Info(static_cast<int>(action)).binding;
}

void KeyboardControlsHandler::LoadKeys() {
    // The five action slots must exist before the loop, since Apply writes to them by index. The
    // ten reserved keys follow from index 5, where Apply never reaches.
    usedKeyCodes.assign(KEYS_LENGTH, KeyCode::None);
    usedKeyCodes.insert(usedKeyCodes.end(), std::begin(kReservedKeys), std::end(kReservedKeys));
    for (int i = 0; i < KEYS_LENGTH; ++i) {
        const ActionInfo& info = Info(i);
        KeyCode fallback = this->*info.defaultCode;
        int stored = app().prefs().GetInt(info.pref->key, static_cast<int>(fallback));
        Apply(static_cast<Action>(i), StoredSettingRules::BindableKey(stored, fallback));
    }
}

void KeyboardControlsHandler::Apply(Action action, engine::KeyCode code) {
    const ActionInfo& info = Info(static_cast<int>(action));
    this->*info.binding = code;
    Utils::statics().*info.published = code;
    // Overwriting the slot also frees the old key: moving jump from Space to F makes Space
    // available to the other actions.
    usedKeyCodes[static_cast<size_t>(action)] = code;
    LocalPreferences::Set(*info.pref, static_cast<int>(code));
    // Raised once the binding is set, published and stored, so listeners find the new key wherever
    // they read it.
    if (action == Action::Ready) onReadyKeyChanged.Raise(code);
    std::string name = engine::KeyCodeName(code);
    SetLabel(this->*info.label, name);
    SetLabel(this->*info.guideLabel, name);
}

void KeyboardControlsHandler::ApplyJumpKeyCode(engine::KeyCode code) {
    Apply(Action::Jump, code);
}
void KeyboardControlsHandler::ApplyCrouchKeyCode(engine::KeyCode code) {
    Apply(Action::Crouch, code);
}
void KeyboardControlsHandler::ApplySprintKeyCode(engine::KeyCode code) {
    Apply(Action::Sprint, code);
}
void KeyboardControlsHandler::ApplyAttackKeyCode(engine::KeyCode code) {
    Apply(Action::Attack, code);
}
void KeyboardControlsHandler::ApplyReadyKeyCode(engine::KeyCode code) {
    Apply(Action::Ready, code);
}

void KeyboardControlsHandler::SetKey(Action action) {
    // One listening at a time: a new one replaces the one in progress.
    if (listening_) StopCoroutine(listening_);
    // The current binding is passed by value, so the coroutine keeps the key that was bound when
    // listening began and can restore it on Escape.
    listening_ = StartCoroutine(ListenForKey(Binding(action), [this, action](engine::KeyCode code) {
        Apply(action, code);
        Toast::Show(engine::KeyCodeName(code) + Info(static_cast<int>(action)).confirmation, kNoticeSeconds);
    }));
}

void KeyboardControlsHandler::SetJumpKey() {
    SetKey(Action::Jump);
}
void KeyboardControlsHandler::SetCrouchKey() {
    SetKey(Action::Crouch);
}
void KeyboardControlsHandler::SetSprintKey() {
    SetKey(Action::Sprint);
}
void KeyboardControlsHandler::SetAttackKey() {
    SetKey(Action::Attack);
}
void KeyboardControlsHandler::SetReadyKey() {
    SetKey(Action::Ready);
}

void KeyboardControlsHandler::ResetToDefault() {
    // All bindings are set before the first Apply, so a listener of onReadyKeyChanged sees the
    // defaults in every binding field.
    for (int i = 0; i < KEYS_LENGTH; ++i) this->*Info(i).binding = this->*Info(i).defaultCode;
    for (int i = 0; i < KEYS_LENGTH; ++i) Apply(static_cast<Action>(i), Binding(static_cast<Action>(i)));
}

// Covers the action slots and the reserved keys alike, including the key of the action being
// rebound; ListenForKey makes the exception for that one.
bool KeyboardControlsHandler::IsInUse(engine::KeyCode code) const {
    return std::find(usedKeyCodes.begin(), usedKeyCodes.end(), code) != usedKeyCodes.end();
}

engine::Coroutine KeyboardControlsHandler::ListenForKey(engine::KeyCode currentCode,
                                                        std::function<void(engine::KeyCode)> completion) {
    if (keyListenerPanel) keyListenerPanel->Show();
    const engine::Input& input = app().input();
    while (true) {
        // Checked ahead of the scan below, so Escape cancels even if another key goes down in the
        // same frame.
        if (input.GetKeyDown(engine::KeyCode::Escape)) {
            // Applies the old key again. The completion from SetKey shows its own confirmation,
            // and the cancel notice follows it.
            completion(currentCode);
            Toast::Show(kCancelledNotice, kNoticeSeconds);
            if (keyListenerPanel) keyListenerPanel->Hide();
            co_return;
        }
        // The lowest key code that went down this frame wins.
        for (engine::KeyCode code : engine::AllKeyCodes()) {
            if (code == engine::KeyCode::None || !input.GetKeyDown(code)) continue;
            // With jump on Space and crouch on C, pressing Space while rebinding jump is accepted
            // as no change, while C is refused.
            if (!IsInUse(code) || code == currentCode) {
                completion(code);
                if (keyListenerPanel) keyListenerPanel->Hide();
                co_return;
            }
            Toast::Show(engine::KeyCodeName(code) + kInUseNotice, kNoticeSeconds);
            // One refusal ends this frame's scan, so several keys pressed together give a single
            // notice; listening resumes next frame.
            break;
        }
        // Hands control back to the engine until the next frame; without it the loop would spin
        // without ever seeing new input.
        co_await engine::NextFrame();
    }
}
