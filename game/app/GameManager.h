#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// The main menu's shell: store-dependent buttons, the banner while the main menu view is current,
// sign-out and the way back to "SignIn". The first instance registers.
class GameManager : public engine::Behaviour {
public:
    static constexpr const char* COPIED_TEXT = "Copied to Clipboard";
    static constexpr float kCopiedToastSeconds = 0.5f;

    static engine::Ref<GameManager>& Instance();

    engine::Ref<engine::GameObject> rateButton;
    engine::Ref<engine::GameObject> leaderboardButton;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void SignOut();
    void OpenURL(const std::string& url);
    void ShowLeaderboardUI();
    void CopyToClipboard(const std::string& str);
    // Waits 0.1 s, destroys the session and services managers, waits 0.1 s and loads "SignIn".
    void LoadSignInScene();
    void DestroyManagers();

    void SetupBanner();
    void CurrentViewChanged(bool isCurrentViewMainMenu);
    void ShowBannerAd();
    void HideBannerAd();

private:
    engine::Coroutine LoadSignInRoutine();
};
