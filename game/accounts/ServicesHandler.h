#pragma once

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"

// The online services' start-up object of "SignIn". It survives scene loads; the newest instance
// wins and removes the older one's object, so each visit to "SignIn" starts afresh. When it starts it
// installs the App's services when none are, initialises them and runs the sign-in sequence of the
// AuthenticationManager. Sign-in state and the cloud records (DatabaseHandler) live on the same
// object.
class ServicesHandler : public engine::Behaviour {
public:
    static engine::Ref<ServicesHandler>& Instance();

    void Awake() override;
    void Start() override;

private:
    engine::Coroutine StartUp();
};
