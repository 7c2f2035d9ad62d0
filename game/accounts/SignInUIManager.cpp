/*
 * Shows the store sign-in button that fits the build: Awake hides both, and Start shows at most
 * one according to GameConfiguration.
 */
#include "game/accounts/SignInUIManager.h"

#include "game/app/GameConfiguration.h"
#include "game/app/Registration.h"

engine::Ref<SignInUIManager>& SignInUIManager::Instance() {
    return engine::App::Current().Instance<SignInUIManager>();
}

void SignInUIManager::Awake() {
    if (!RegisterFirstInstance(*this)) return;
    if (auto* button = playGamesSignInButton.Get()) button->gameObject().SetActive(false);
    if (auto* button = steamSignInButton.Get()) button->gameObject().SetActive(false);
}

void SignInUIManager::Start() {
    GameConfiguration* config = GameConfiguration::Instance().Get();
    bool playStore = config && config->isPlayStoreBuild();
    bool steam = config && config->isSteamBuild();
    if (auto* button = playGamesSignInButton.Get()) button->gameObject().SetActive(playStore);
    // The first flag wins: if both are set, only the button above shows. Without a configuration
    // both stay hidden.
    if (auto* button = steamSignInButton.Get()) button->gameObject().SetActive(!playStore && steam);
}
