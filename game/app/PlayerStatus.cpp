/*
 * Switches the current App's cursor between two states, shown and free or hidden and locked.
 * Neither function remembers the previous state, so the last call wins.
 */
#include "game/app/PlayerStatus.h"

#include "engine/App.h"
#include "engine/platform/Cursor.h"

void PlayerStatus::UpdatePlayerStatus(Status status) {
    auto& cursor = engine::App::Current().cursor();
    switch (status) {
        case Status::PLAYING:
            cursor.visible = false;
            cursor.lockState = engine::CursorLockMode::Locked;
            break;
        case Status::NOT_PLAYING:
            cursor.visible = true;
            cursor.lockState = engine::CursorLockMode::None;
            break;
        default:
            break;
    }
}

void CursorHandler::CursorEnable(bool result) {
    auto& cursor = engine::App::Current().cursor();
    cursor.visible = result;
    // The same pairs as above: false matches PLAYING, true matches NOT_PLAYING.
    cursor.lockState = result ? engine::CursorLockMode::None : engine::CursorLockMode::Locked;
}
