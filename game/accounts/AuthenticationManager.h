#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

// The player's sign-in state. It stays reachable from sign-in until sign-out; the first instance
// registers. The sign-in flows that set isSignedIn and raise onSignedIn talk to the sign-in service.
class AuthenticationManager : public engine::Behaviour {
public:
    static constexpr const char* ANONYMOUS_KEY = "a_id";  // 1 after a successful guest sign-in

    static engine::Ref<AuthenticationManager>& Instance();

    bool isSignedIn = false;       // the post-sign-in flow has finished
    std::string playerName;        // display name without the service's "#" suffix
    bool isUserAnonymous = false;  // the account has no linked external identity
    engine::Event<> onSignedIn;    // raised once per completed sign-in

    void Awake() override;

    // Clears isSignedIn and signs out of the sign-in service.
    void SignOut();
};
