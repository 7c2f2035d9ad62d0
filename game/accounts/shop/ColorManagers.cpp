/*
 * Answers what the shared customise list asks about hair, eyes, skin and outfit patterns, by
 * reading one array of the cosmetics catalogue and one set of player records for each kind. An
 * index is always a position in that kind's catalogue array. Counting and previewing cope with an
 * absent catalogue, but id, price and swatch lookups need one, so their callers must stay below
 * EntryCount. Previews go to the shared MaterialModifier and leave the owned and equipped records
 * alone.
 */
#include "game/accounts/shop/ColorManagers.h"

#include "engine/Assert.h"
#include "engine/ui/Image.h"
#include "game/accounts/cosmetics/MaterialModifier.h"
#include "game/accounts/shop/ShopRow.h"

namespace {

// The catalogue array of a kind; null without a catalogue.
template <class Asset>
const std::vector<Asset>* AssetsOrNull(std::vector<Asset> CosmeticsData::*member) {
    const CosmeticsData* catalogue = CosmeticsData::Instance().Get();
    // The pointer leads into the catalogue itself, not to a copy, so use it at once and don't
    // store it.
    return catalogue ? &(catalogue->*member) : nullptr;
}

// Only for an entry index below Count: a catalogue exists then.
template <class Asset>
const std::vector<Asset>& Assets(std::vector<Asset> CosmeticsData::*member) {
    const std::vector<Asset>* assets = AssetsOrNull(member);
    // This catches only a missing catalogue. The callers index the result without a range check,
    // so an index equal to the size is already out of bounds.
    ENGINE_ASSERT(assets, "a list entry without a catalogue");
    return *assets;
}

// No catalogue counts as an empty list, so a loop bounded by this count makes no entry lookups.
template <class Asset>
int Count(std::vector<Asset> CosmeticsData::*member) {
    const std::vector<Asset>* assets = AssetsOrNull(member);
    return assets ? static_cast<int>(assets->size()) : 0;
}

// A null child, or one without an Image, is skipped, so one absent swatch does not stop the others
// from being painted.
void PaintImage(engine::GameObject* image, engine::Color color) {
    if (!image) return;
    if (auto* swatch = image->GetComponent<engine::Image>()) swatch->color = color;
}

// A single-colour kind: one swatch, one preview slot.
template <class Asset, class SetSlot>
void PreviewColor(std::vector<Asset> CosmeticsData::*member, int index, SetSlot set) {
    // Without a modifier there is nothing to preview on; the calling ChangeColor still records the
    // index afterwards.
    MaterialModifier* preview = MaterialModifier::Instance().Get();
    if (!preview) return;
    const auto* assets = AssetsOrNull(member);
    // With three entries, index 2 previews its own colour, while -1 and 3 both pass a placeholder
    // colour with the default flag set.
    if (!assets || index < 0 || static_cast<size_t>(index) >= assets->size())
        set(*preview, engine::Color{}, true);
    else
        set(*preview, (*assets)[index].color, false);
}

}  // namespace

// ---- hair ----
int HairColorManager::GetIndexWithID(const std::string& id) const {
    const CosmeticsData* c = CosmeticsData::Instance().Get();
    // -1 is also the index that ChangeColor takes as a reset, so the result can be passed on
    // without a check.
    return c ? c->GetHairIndexWithID(id) : -1;
}
void HairColorManager::ChangeColor(int index) {
    PreviewColor(
        &CosmeticsData::hairColors, index,
        [](MaterialModifier& m, engine::Color color, bool isDefault) { m.SetHairColor(color, isDefault); });
    // Stored exactly as given, even when it is -1 or no preview could be shown.
    activeColorIndex = index;
}
int HairColorManager::EntryCount() const {
    return Count(&CosmeticsData::hairColors);
}
const std::string& HairColorManager::EntryId(int index) const {
    return Assets(&CosmeticsData::hairColors)[index].id;
}
int HairColorManager::EntryPrice(int index) const {
    return Assets(&CosmeticsData::hairColors)[index].price;
}
void HairColorManager::PaintSwatch(engine::GameObject& row, int index) const {
    PaintImage(ShopRow::Child(row, 0), Assets(&CosmeticsData::hairColors)[index].color);
}
std::vector<std::string>& HairColorManager::OwnedIds() {
    // This is the live list in the handler, so a caller's edits change the player's records in
    // memory. databaseHandler must be set before the call.
    return databaseHandler->hairColorObject.HairColorsOwned;
}
std::string& HairColorManager::EquippedId() {
    // Assigning through this reference changes memory only; saving is a separate step.
    return databaseHandler->equippedDataObject.HairColorId;
}

// ---- eyes ----
int EyeColorManager::GetIndexWithID(const std::string& id) const {
    const CosmeticsData* c = CosmeticsData::Instance().Get();
    return c ? c->GetEyeIndexWithID(id) : -1;
}
void EyeColorManager::ChangeColor(int index) {
    // The lambda is the only part that knows the eye slot; the range check and the default case
    // stay in PreviewColor.
    PreviewColor(
        &CosmeticsData::eyeColors, index,
        [](MaterialModifier& m, engine::Color color, bool isDefault) { m.SetEyeColor(color, isDefault); });
    activeColorIndex = index;
}
int EyeColorManager::EntryCount() const {
    return Count(&CosmeticsData::eyeColors);
}
const std::string& EyeColorManager::EntryId(int index) const {
    return Assets(&CosmeticsData::eyeColors)[index].id;
}
int EyeColorManager::EntryPrice(int index) const {
    return Assets(&CosmeticsData::eyeColors)[index].price;
}
void EyeColorManager::PaintSwatch(engine::GameObject& row, int index) const {
    PaintImage(ShopRow::Child(row, 0), Assets(&CosmeticsData::eyeColors)[index].color);
}
std::vector<std::string>& EyeColorManager::OwnedIds() {
    return databaseHandler->eyeColorObject.EyeColorsOwned;
}
std::string& EyeColorManager::EquippedId() {
    return databaseHandler->equippedDataObject.EyeColorId;
}

// ---- skin ----
int SkinColorManager::GetIndexWithID(const std::string& id) const {
    const CosmeticsData* c = CosmeticsData::Instance().Get();
    return c ? c->GetSkinIndexWithID(id) : -1;
}
void SkinColorManager::ChangeColor(int index) {
    PreviewColor(
        &CosmeticsData::skinColors, index,
        [](MaterialModifier& m, engine::Color color, bool isDefault) { m.SetSkinColor(color, isDefault); });
    activeColorIndex = index;
}
int SkinColorManager::EntryCount() const {
    return Count(&CosmeticsData::skinColors);
}
const std::string& SkinColorManager::EntryId(int index) const {
    return Assets(&CosmeticsData::skinColors)[index].id;
}
int SkinColorManager::EntryPrice(int index) const {
    return Assets(&CosmeticsData::skinColors)[index].price;
}
void SkinColorManager::PaintSwatch(engine::GameObject& row, int index) const {
    PaintImage(ShopRow::Child(row, 0), Assets(&CosmeticsData::skinColors)[index].color);
}
std::vector<std::string>& SkinColorManager::OwnedIds() {
    return databaseHandler->skinColorObject.SkinColorsOwned;
}
std::string& SkinColorManager::EquippedId() {
    return databaseHandler->equippedDataObject.SkinColorId;
}

// ---- outfit patterns: four swatches and four slots ----
int OutfitPatternManager::GetIndexWithID(const std::string& id) const {
    // Looked up on each call, so a catalogue that appears after this list was created is still
    // found.
    const CosmeticsData* c = CosmeticsData::Instance().Get();
    return c ? c->GetOutfitPatternIndexWithID(id) : -1;
}
void OutfitPatternManager::ChangeColor(int index) {
    if (MaterialModifier* preview = MaterialModifier::Instance().Get()) {
        const auto* patterns = AssetsOrNull(&CosmeticsData::outfitPatterns);
        // The null test must come first, because the size is read through the same pointer.
        if (!patterns || index < 0 || static_cast<size_t>(index) >= patterns->size()) {
            // The four colours are placeholders here; the final true is what asks for the
            // defaults.
            preview->SetOutfitColors({}, {}, {}, {}, true);
        } else {
            const OutfitPattern& p = (*patterns)[index];
            preview->SetOutfitColors(p.color1, p.color2, p.color3, p.color4, false);
        }
    }
    // Outside the preview block, so the index is recorded even without a modifier.
    activeColorIndex = index;
}
int OutfitPatternManager::EntryCount() const {
    return Count(&CosmeticsData::outfitPatterns);
}
const std::string& OutfitPatternManager::EntryId(int index) const {
    return Assets(&CosmeticsData::outfitPatterns)[index].id;
}
int OutfitPatternManager::EntryPrice(int index) const {
    return Assets(&CosmeticsData::outfitPatterns)[index].price;
}
void OutfitPatternManager::PaintSwatch(engine::GameObject& row, int index) const {
    // The swatches sit one level deeper than in the single-colour kinds: child 0 of the row holds
    // them as its own children.
    engine::GameObject* holder = ShopRow::Child(row, 0);
    if (!holder) return;
    const OutfitPattern& p = Assets(&CosmeticsData::outfitPatterns)[index];
    const engine::Color colors[] = {p.color1, p.color2, p.color3, p.color4};
    // Child i shows colour i + 1, so child 2 gets color3. PaintImage ignores a null child.
    for (int i = 0; i < 4; ++i) PaintImage(ShopRow::Child(*holder, i), colors[i]);
}
std::vector<std::string>& OutfitPatternManager::OwnedIds() {
    return databaseHandler->outfitPatternObject.OutfitPatternsOwned;
}
std::string& OutfitPatternManager::EquippedId() {
    return databaseHandler->equippedDataObject.OutfitPatternId;
}
