#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace engine {
class GameObject;
}
class View;

// The pause menu of a match scene, opened with Escape while pausing is allowed. The game keeps
// running: only the menu opens. It also carries the way out of the session.
class PauseManager : public engine::Behaviour {
public:
    static engine::Ref<PauseManager>& Instance();

    engine::Ref<View> pausePanel;
    engine::Ref<engine::GameObject> pauseButton;
    engine::Ref<View> settingsPanel;
    bool isPaused = false;
    bool AllowPausing = false;  // cleared when the instance registers; scene starts set it
    engine::Event<> onPause;
    engine::Event<> onResume;

    void PauseGame();
    // isPaused clears only when the panel's close animation completes.
    void ResumeGame();
    void ForceResume();
    void AllowPause(bool value) { AllowPausing = value; }
    // Leaves the session: the lobby record, then the connection. A second call, or one after the
    // session ended, does nothing.
    engine::Task<void> LeaveGame();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool leaving_ = false;
};
