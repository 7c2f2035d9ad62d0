#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"

// The menu's error panel: shows the session-ending error handed over by GameLife when it starts.
// The first instance registers.
class ErrorScreen : public engine::Behaviour {
public:
    static engine::Ref<ErrorScreen>& Instance();

    engine::Ref<View> ErrorPanel;
    engine::Ref<engine::Text> errorTitle;
    engine::Ref<engine::Text> errorDescription;

    void Awake() override;
    // Shows the pending error, if any, and clears it.
    void Start() override;

    void ShowErrorWindow(const std::string& title, const std::string& description);
};
