/*
 * Brings the cloud record's name in line with the signed-in one, then builds the label once from
 * the name, the sign-in id and the win count. Later changes to these values do not reach the label
 * from here.
 */
#include "game/app/ui/ProfileUIHandler.h"

#include <string>

#include "game/accounts/AuthenticationManager.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/app/GameManager.h"
#include "game/match/NetworkGameManager.h"

void ProfileUIHandler::Start() {
    AuthenticationManager* auth = AuthenticationManager::Instance().Get();
    DatabaseHandler* db = DatabaseHandler::Instance().Get();
    const std::string playerName = auth ? auth->playerName : std::string();
    // The name may have been changed on the sign-in side (another device, a generated name): the
    // cloud record follows it.
    if (db && playerName != db->userDataObject.Username) {
        // The record in memory changes first, so the save that follows starts from the new name.
        db->userDataObject.UpdateUsername(playerName);
        db->SaveUserData();
    }
    // Without a database handler the panel shows 0 wins.
    const int matchesWon = db ? db->userStatsObject.matchesWon : 0;
    if (auto* label = profileDescriptionText.Get()) {
        label->text = "<b>Username:</b> " + playerName + "\n\n<b>User ID:</b> " +
                      NetworkGameManager::localPlayerAuthId() + "\n\n<b>Matches Won:</b> " +
                      std::to_string(matchesWon);
    }
}

// Reads the id again at the click instead of taking it from the label, so copying works even when
// the label is missing.
void ProfileUIHandler::CopyUserId() {
    if (auto* shell = GameManager::Instance().Get())
        shell->CopyToClipboard(NetworkGameManager::localPlayerAuthId());
}
