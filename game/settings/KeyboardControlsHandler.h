#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/Text.h"
#include "game/settings/LocalPreferences.h"

class View;

// The controls tab on keyboard devices: the five rebindable actions (jump, crouch, sprint, attack,
// ready). Each binding is stored as a key code, published in the Utils key variables that the
// character and the lobby read, and shown on the action's settings row and in the on-screen guide.
// Rebinding listens for the next key press and refuses keys held by another action or reserved for
// movement and the menu; Escape cancels and can never be bound. The first instance created while
// none is registered is the App's instance.
class KeyboardControlsHandler : public engine::Behaviour {
public:
    static constexpr const char* JUMP_KEY = LocalPreferences::JUMP_KEY.key;
    static constexpr const char* CROUCH_KEY = LocalPreferences::CROUCH_KEY.key;
    static constexpr const char* SPRINT_KEY = LocalPreferences::SPRINT_KEY.key;
    static constexpr const char* ATTACK_KEY = LocalPreferences::ATTACK_KEY.key;
    static constexpr const char* READY_KEY = LocalPreferences::READY_KEY.key;
    static constexpr int KEYS_LENGTH = 5;
    // Movement (WASD and the arrows), Tab and Return: never bindable.
    static constexpr engine::KeyCode kReservedKeys[] = {
        engine::KeyCode::W,          engine::KeyCode::A,         engine::KeyCode::S,
        engine::KeyCode::D,          engine::KeyCode::UpArrow,   engine::KeyCode::LeftArrow,
        engine::KeyCode::RightArrow, engine::KeyCode::DownArrow, engine::KeyCode::Tab,
        engine::KeyCode::Return};

    static engine::Ref<KeyboardControlsHandler>& Instance();

    engine::Ref<View> keyListenerPanel;  // shown while waiting for a key press

    engine::KeyCode defaultJumpKeyCode = engine::KeyCode::Space;
    engine::KeyCode defaultCrouchKeyCode = engine::KeyCode::C;
    engine::KeyCode defaultSprintKeyCode = engine::KeyCode::LeftShift;
    engine::KeyCode defaultAttackKeyCode = engine::KeyCode::Mouse0;
    engine::KeyCode defaultReadyKeyCode = engine::KeyCode::E;

    // The current bindings; they start as the Utils key variables.
    engine::KeyCode jumpKeyCode, crouchKeyCode, sprintKeyCode, attackKeyCode, readyKeyCode;

    // The five bindings in slots 0 to 4 (jump, crouch, sprint, attack, ready), then the reserved keys.
    std::vector<engine::KeyCode> usedKeyCodes;

    // The ready binding was applied (before its labels change).
    engine::Event<engine::KeyCode> onReadyKeyChanged;

    engine::Ref<engine::Text> jumpKeyUIText, jumpKeyUIGuideText;
    engine::Ref<engine::Text> crouchKeyUIText, crouchKeyUIGuideText;
    engine::Ref<engine::Text> sprintKeyUIText, sprintKeyUIGuideText;
    engine::Ref<engine::Text> attackKeyUIText, attackKeyUIGuideText;
    engine::Ref<engine::Text> readyKeyUIText, readyKeyUIGuideText;

    KeyboardControlsHandler();
    void Awake() override;
    void Start() override;

    // Fills usedKeyCodes and loads the five stored bindings (jump, crouch, sprint, attack, ready). A
    // stored code that names no bindable key gives way to the action's default.
    void LoadKeys();

    void ApplyJumpKeyCode(engine::KeyCode code);
    void ApplyCrouchKeyCode(engine::KeyCode code);
    void ApplySprintKeyCode(engine::KeyCode code);
    void ApplyAttackKeyCode(engine::KeyCode code);
    void ApplyReadyKeyCode(engine::KeyCode code);

    // The rows' "change" buttons: listen for the action's new key (ending any listening in progress).
    void SetJumpKey();
    void SetCrouchKey();
    void SetSprintKey();
    void SetAttackKey();
    void SetReadyKey();

    // Every binding back to its default, applied without notices.
    void ResetToDefault();

    // How long a notice stays up, in seconds.
    static constexpr float kNoticeSeconds = 2;

private:
    enum class Action { Jump, Crouch, Sprint, Attack, Ready };
    void Apply(Action action, engine::KeyCode code);
    void SetKey(Action action);
    engine::KeyCode& Binding(Action action);
    // Waits, frame by frame, for a key press: Escape runs `completion` with `currentCode` and
    // cancels; a free key (or the current one) runs it with that key; a key in use is refused with
    // a notice and listening goes on.
    engine::Coroutine ListenForKey(engine::KeyCode currentCode,
                                   std::function<void(engine::KeyCode)> completion);
    bool IsInUse(engine::KeyCode code) const;

    engine::CoroutineHandle listening_;
};
