#include "game/accounts/DatabaseHandler.h"

#include "game/app/Registration.h"

engine::Ref<DatabaseHandler>& DatabaseHandler::Instance() {
    return engine::App::Current().Instance<DatabaseHandler>();
}

void DatabaseHandler::Awake() {
    RegisterFirstInstance(*this);
}

void DatabaseHandler::SaveUserData(std::function<void()>, std::function<void()>) {
    // The cloud save connection is not part of this client yet: the record stays in memory and no
    // action runs (a save reports only when the service answers).
}
