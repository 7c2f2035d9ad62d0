#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"

class GameManager;
class View;

// Notices a lost internet connection: from its start it probes a web address, pausing
// checkInterval seconds after each probe, for the whole run. Each failed probe shows the
// connection-lost panel and raises onInternetCrash, which ends a running session. Kept across scene
// loads; the first instance registers.
class InternetConnectionChecker : public engine::Behaviour {
public:
    static constexpr const char* kDefaultTargetURL = "https://www.wikipedia.org/";

    static engine::Ref<InternetConnectionChecker>& Instance();

    engine::Ref<View> noInternetPanel;  // may be absent
    float checkInterval = 5;
    std::string targetURL;  // the build configuration's probe address, else kDefaultTargetURL
    bool checkInternet = true;
    // A probe failed, or the connection-lost screen was shown for another reason.
    engine::Event<> onInternetCrash;
    bool lastInternetStatus = false;
    float waitForSeconds = 0;  // the pause, fixed from checkInterval when the checker starts

    void Awake() override;
    void Start() override;

    // Shows the connection-lost screen and raises onInternetCrash.
    void ShowConnectionLostScreen();
    void ShowPanel(bool show);
    // The panel's retry button: back to sign-in, but only once a probe has succeeded.
    void OnRetryButtonPressed();
    engine::Coroutine CheckInternetConnection();

private:
    engine::Coroutine LoadSignInScene(engine::Ref<GameManager> game);
};
