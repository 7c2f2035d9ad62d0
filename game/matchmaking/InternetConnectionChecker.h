#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

// Notices a lost internet connection and tells the session about it. Kept across scene loads; the
// first instance registers. (The probe loop and its panel come with the connectivity work.)
class InternetConnectionChecker : public engine::Behaviour {
public:
    static engine::Ref<InternetConnectionChecker>& Instance();

    // A probe failed, or the connection-lost screen was shown for another reason.
    engine::Event<> onInternetCrash;

    void Awake() override;
    // Shows the connection-lost screen and raises onInternetCrash.
    void ShowConnectionLostScreen();
};
