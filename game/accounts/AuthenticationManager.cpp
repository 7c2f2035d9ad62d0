#include "game/accounts/AuthenticationManager.h"

#include "game/app/Registration.h"

engine::Ref<AuthenticationManager>& AuthenticationManager::Instance() {
    return engine::App::Current().Instance<AuthenticationManager>();
}

void AuthenticationManager::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void AuthenticationManager::SignOut() {
    isSignedIn = false;
}
