#include "game/accounts/cosmetics/NetworkCustomizationHandler.h"

void NetworkCustomizationHandler::ApplyCustomization(const PlayerData&) {
    // Without a catalogue there is neither a default look to restore nor an asset to look an id up
    // in: every slot stays as it is. The flag still records the application, so the recolouring
    // resets first once it exists.
    isCustomizationApplied = true;
}
