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

// What differs between the five actions, in slot order: stored key and confirmation.
struct ActionInfo {
    const IntPreference* pref;
    const char* confirmation;  // the key's name, then this
};

constexpr ActionInfo kActions[KeyboardControlsHandler::KEYS_LENGTH] = {
    {&LocalPreferences::JUMP_KEY, " is set to Jump Key!"},
    {&LocalPreferences::CROUCH_KEY, " is set to Crouch Key!"},
    {&LocalPreferences::SPRINT_KEY, " is set to Sprint Key!"},
    {&LocalPreferences::ATTACK_KEY, " is set to Attack Key!"},
    {&LocalPreferences::READY_KEY, " is set to Ready Key!"},
};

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
    switch (action) {
        case Action::Jump:
            return jumpKeyCode;
        case Action::Crouch:
            return crouchKeyCode;
        case Action::Sprint:
            return sprintKeyCode;
        case Action::Attack:
            return attackKeyCode;
        case Action::Ready:
            break;
    }
    return readyKeyCode;
}

void KeyboardControlsHandler::LoadKeys() {
    usedKeyCodes.assign(KEYS_LENGTH, engine::KeyCode::None);
    usedKeyCodes.insert(usedKeyCodes.end(), std::begin(kReservedKeys), std::end(kReservedKeys));
    const engine::KeyCode defaults[KEYS_LENGTH] = {defaultJumpKeyCode, defaultCrouchKeyCode,
                                                   defaultSprintKeyCode, defaultAttackKeyCode,
                                                   defaultReadyKeyCode};
    for (int i = 0; i < KEYS_LENGTH; ++i) {
        auto action = static_cast<Action>(i);
        int stored = app().prefs().GetInt(Info(i).pref->key, static_cast<int>(defaults[i]));
        Binding(action) = StoredSettingRules::BindableKey(stored, defaults[i]);
        Apply(action, Binding(action));
    }
}

void KeyboardControlsHandler::Apply(Action action, engine::KeyCode code) {
    const ActionInfo& info = Info(static_cast<int>(action));
    Binding(action) = code;
    engine::Ref<engine::Text>* labels[2] = {nullptr, nullptr};
    switch (action) {
        case Action::Jump:
            Utils::jumpKeyCode() = code;
            labels[0] = &jumpKeyUIText, labels[1] = &jumpKeyUIGuideText;
            break;
        case Action::Crouch:
            Utils::crouchKeyCode() = code;
            labels[0] = &crouchKeyUIText, labels[1] = &crouchKeyUIGuideText;
            break;
        case Action::Sprint:
            Utils::sprintKeyCode() = code;
            labels[0] = &sprintKeyUIText, labels[1] = &sprintKeyUIGuideText;
            break;
        case Action::Attack:
            Utils::attackKeyCode() = code;
            labels[0] = &attackKeyUIText, labels[1] = &attackKeyUIGuideText;
            break;
        case Action::Ready:
            Utils::readyKeyCode() = code;
            labels[0] = &readyKeyUIText, labels[1] = &readyKeyUIGuideText;
            break;
    }
    usedKeyCodes[static_cast<size_t>(action)] = code;
    LocalPreferences::Set(*info.pref, static_cast<int>(code));
    if (action == Action::Ready) onReadyKeyChanged.Raise(code);
    std::string name = engine::KeyCodeName(code);
    SetLabel(*labels[0], name);
    SetLabel(*labels[1], name);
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
    jumpKeyCode = defaultJumpKeyCode;
    crouchKeyCode = defaultCrouchKeyCode;
    sprintKeyCode = defaultSprintKeyCode;
    attackKeyCode = defaultAttackKeyCode;
    readyKeyCode = defaultReadyKeyCode;
    for (int i = 0; i < KEYS_LENGTH; ++i) Apply(static_cast<Action>(i), Binding(static_cast<Action>(i)));
}

bool KeyboardControlsHandler::IsInUse(engine::KeyCode code) const {
    return std::find(usedKeyCodes.begin(), usedKeyCodes.end(), code) != usedKeyCodes.end();
}

engine::Coroutine KeyboardControlsHandler::ListenForKey(engine::KeyCode currentCode,
                                                        std::function<void(engine::KeyCode)> completion) {
    if (keyListenerPanel) keyListenerPanel->Show();
    const engine::Input& input = app().input();
    while (true) {
        if (input.GetKeyDown(engine::KeyCode::Escape)) {
            completion(currentCode);
            Toast::Show(kCancelledNotice, kNoticeSeconds);
            if (keyListenerPanel) keyListenerPanel->Hide();
            co_return;
        }
        // The lowest key code that went down this frame wins.
        for (engine::KeyCode code : engine::AllKeyCodes()) {
            if (code == engine::KeyCode::None || !input.GetKeyDown(code)) continue;
            if (!IsInUse(code) || code == currentCode) {
                completion(code);
                if (keyListenerPanel) keyListenerPanel->Hide();
                co_return;
            }
            Toast::Show(engine::KeyCodeName(code) + kInUseNotice, kNoticeSeconds);
            break;
        }
        co_await engine::NextFrame();
    }
}
