#include "game/app/GameLife.h"

#include "engine/App.h"

GameLife::Statics& GameLife::statics() {
    return engine::App::Current().Slot<Statics>();
}

void GameLife::SetError(const std::string& title, const std::string& description) {
    Statics& s = statics();
    // A session can fail in several ways at once (transport drop, then shutdown); the first cause is
    // the one the player needs to see.
    if (s.showError) return;
    s.errorTitle = title;
    s.errorDescription = description;
    s.showError = true;
}

void GameLife::ClearErrors() {
    Statics& s = statics();
    s.showError = false;
    s.errorTitle.clear();
    s.errorDescription.clear();
}
