/*
 * Runs the start-up sequence as a coroutine and owns the loading panel that other code can show or
 * hide. Boot subscribes to the sign-in and data events, whose callbacks set two flags on this
 * object, then waits on those flags in turn before it loads the menu scene. OnDestroy takes the
 * subscriptions back.
 */
#include "game/app/GameLoader.h"

#include "engine/App.h"
#include "engine/SceneManager.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/app/DiscordController.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"

engine::Ref<GameLoader>& GameLoader::Instance() {
    return engine::App::Current().Instance<GameLoader>();
}

void GameLoader::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
    for (const auto& feature : SSAO)
        if (feature) feature->SetActive(false);
}

void GameLoader::Start() {
    StartCoroutine(Boot());
}

engine::Coroutine GameLoader::Boot() {
    // Sign-in and the cloud load run beside the loader; it only listens for their completion.
    if (auto* auth = AuthenticationManager::Instance().Get())
        auth->onSignedIn.Add(this, [this] { isSignedIn = true; });
    if (auto* db = DatabaseHandler::Instance().Get())
        db->onDataLoaded.Add(this, [this] { isDataLoaded = true; });
    if (auto* presence = DiscordController::Instance().Get())
        presence->ChangeActivity(DiscordController::PLAYER_STATES::Signing_In);

    auto* auth = AuthenticationManager::Instance().Get();
    // The manager's own flag is tested first because sign-in may have finished before Boot
    // subscribed; waiting for an event that has already fired would never end.
    if (!(auth && auth->isSignedIn)) co_await engine::WaitUntil([this] { return isSignedIn; });
    ShowLoadingScreen(LOADING_TEXT, false);
    auto* db = DatabaseHandler::Instance().Get();
    // The same early check for the data, which may have finished loading while the coroutine was
    // still waiting for the sign-in.
    if (!(db && db->isDataLoaded)) co_await engine::WaitUntil([this] { return isDataLoaded; });
    app().sceneManager().LoadScene(Utils::MENU_SCENE);
}

void GameLoader::OnDestroy() {
    // The callbacks capture `this`, so they must be gone before the loader is; otherwise a late
    // event would write to a destroyed object.
    if (auto* auth = AuthenticationManager::Instance().Get()) auth->onSignedIn.RemoveAll(this);
    if (auto* db = DatabaseHandler::Instance().Get()) db->onDataLoaded.RemoveAll(this);
}

void GameLoader::ShowLoadingScreen(const std::string& loadingString, bool forceShow) {
    if (auto* text = loadingText.Get()) text->text = loadingString;
    View* panel = loadingPanel.Get();
    if (!panel) return;
    if (forceShow)
        panel->ForceShow();
    else
        panel->Show();
}

void GameLoader::HideLoadingScreen(bool forceHide) {
    View* panel = loadingPanel.Get();
    if (!panel) return;
    if (forceHide)
        panel->ForceHide();
    else
        panel->Hide();
}
