#include "game/matchmaking/InternetConnectionChecker.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"

engine::Ref<InternetConnectionChecker>& InternetConnectionChecker::Instance() {
    return engine::App::Current().Instance<InternetConnectionChecker>();
}

void InternetConnectionChecker::Awake() {
    // One checker for the whole run: the copy a later "Menu" brings goes at once.
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    if (!transform().parent()) app().DontDestroyOnLoad(gameObject());
}

void InternetConnectionChecker::ShowConnectionLostScreen() {
    Utils::DebugLog("Internet connection is lost! Reload game.");
    onInternetCrash.Raise();
}
