#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"

// The online services' start-up object of "SignIn". It survives scene loads; the newest instance
// wins and removes the older one's object, so each visit to "SignIn" starts afresh. Sign-in state
// (AuthenticationManager) and the cloud records (DatabaseHandler) live on the same object.
class ServicesHandler : public engine::Behaviour {
public:
    static engine::Ref<ServicesHandler>& Instance();

    void Awake() override;
};
