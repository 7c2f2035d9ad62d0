#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "services/PushMessaging.h"

// Push messaging: when the first instance wakes it checks the client's dependencies and, when they
// are available, listens for the registration token (never logged or stored) and for messages.
class FirebaseHandler : public engine::Behaviour {
public:
    static engine::Ref<FirebaseHandler>& Instance();

    void Awake() override;
    void Initialize();
    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const services::PushMessage& message);

private:
    engine::Coroutine CheckDependencies();
};
