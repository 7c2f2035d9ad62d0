/*
 * Colours an avatar from its owner's roster record, either at spawn or when that record is added
 * later. OnNetworkSpawn picks the path, and ApplyCustomization turns each id into a catalogue
 * index and then into a colour on the MaterialModifier. While waiting, a roster subscription is
 * held, and StopWaiting ends it on arrival or on destruction.
 */
#include "game/accounts/cosmetics/NetworkCustomizationHandler.h"

#include <string>

#include "engine/GameObject.h"
#include "game/match/PlayerDataHandler.h"

namespace {

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

void NetworkCustomizationHandler::OnNetworkSpawn() {
    if (!matModifier) matModifier = engine::Ref<MaterialModifier>(GetComponent<MaterialModifier>());
    cosmeticsData = CosmeticsData::Instance();
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!roster) return;
    const uint64_t owner = OwnerClientId();
    if (roster->isPlayerDataExists(owner)) {
        ApplyCustomization(roster->GetPlayerData(owner));
        return;
    }
    // The avatar can spawn on a peer before its owner's record reaches that peer.
    waitingForRecord_ = true;
    roster->onPlayerDataAdded.Add(this, [this, owner](const PlayerData& data) {
        // Records of other clients are passed over and the wait goes on.
        if (data.clientId != owner) return;
        StopWaiting();
        ApplyCustomization(data);
    });
}

void NetworkCustomizationHandler::OnDestroy() {
    StopWaiting();
}

// The flag makes repeated calls harmless: OnDestroy can follow an arrival that already ended the
// wait.
void NetworkCustomizationHandler::StopWaiting() {
    if (!waitingForRecord_) return;
    waitingForRecord_ = false;
    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get())
        roster->onPlayerDataAdded.RemoveAll(this);
}

void NetworkCustomizationHandler::ApplyCustomization(const PlayerData& data) {
    MaterialModifier* modifier = matModifier.Get();
    // The lookups are repeated here so that a call made before the spawn has filled the references
    // still works.
    if (!modifier) modifier = GetComponent<MaterialModifier>();
    const CosmeticsData* catalogue = cosmeticsData ? cosmeticsData.Get() : CosmeticsData::Instance().Get();
    if (modifier) {
        // Without this reset, an id missing from the new record would leave the previous record's
        // colour in place. The first application needs none.
        if (isCustomizationApplied) modifier->ResetAllColorsToDefault();
        if (catalogue) {
            const std::string hair = data.hairColorID.ToString(), eye = data.eyeColorID.ToString(),
                              skin = data.skinColorID.ToString(), outfit = data.outfitPatternID.ToString();
            // The -1 for a blank id skips the catalogue search and shares the path of an unknown
            // id.
            int index = IsBlank(hair) ? -1 : catalogue->GetHairIndexWithID(hair);
            if (index >= 0) modifier->SetHairColor(catalogue->hairColors[index].color, false);
            index = IsBlank(eye) ? -1 : catalogue->GetEyeIndexWithID(eye);
            if (index >= 0) modifier->SetEyeColor(catalogue->eyeColors[index].color, false);
            index = IsBlank(skin) ? -1 : catalogue->GetSkinIndexWithID(skin);
            if (index >= 0) modifier->SetSkinColor(catalogue->skinColors[index].color, false);
            index = IsBlank(outfit) ? -1 : catalogue->GetOutfitPatternIndexWithID(outfit);
            if (index >= 0) {
                const OutfitPattern& p = catalogue->outfitPatterns[index];
                modifier->SetOutfitColors(p.color1, p.color2, p.color3, p.color4, false);
            }
        }
    }
    isCustomizationApplied = true;
}
