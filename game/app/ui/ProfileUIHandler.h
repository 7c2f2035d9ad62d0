#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"

// The menu's profile panel: the player's name, sign-in id and matches won, and a button that copies
// the id.
class ProfileUIHandler : public engine::Behaviour {
public:
    engine::Ref<engine::Text> profileDescriptionText;

    // Brings the cloud user record's name in line with the signed-in name, then fills the panel.
    void Start() override;
    // Copies the sign-in id through the menu shell; nothing without one.
    void CopyUserId();
};
