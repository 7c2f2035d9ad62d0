/*
 * Builds the four lists from one template: CosmeticKindManager implements the lookups ColorManager
 * needs, and a Kind type tells it at compile time which array, record fields and preview calls to
 * use. A call enters through a virtual method, fetches the catalogue afresh and hands the chosen
 * asset to the Kind. Kinds hold no state, so a new one needs only catalogue, lookup, equipped,
 * key, Owned, Paint and Preview. Entry accessors do no range check and rely on callers staying
 * below EntryCount.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "game/accounts/cosmetics/CosmeticsData.h"
#include "game/accounts/cosmetics/MaterialModifier.h"
#include "game/accounts/shop/ColorManager.h"

// The four lists of the customise panel. Each binds ColorManager to one kind: its catalogue array,
// its owned list, its equipped id, its swatches and its preview slots (the Kind types below).
template <class Kind>
class CosmeticKindManager : public ColorManager {
public:
    int GetIndexWithID(const std::string& id) const override {
        const CosmeticsData* catalogue = CosmeticsData::Instance().Get();
        // The parentheses around the member pointer are required, because a call binds tighter
        // than ->*.
        return catalogue ? (catalogue->*Kind::lookup)(id) : -1;
    }
    // -1 (or an index the catalogue lacks) puts the kind's preview slots back to their defaults.
    void ChangeColor(int index) override {
        if (MaterialModifier* preview = MaterialModifier::Instance().Get()) {
            const auto* assets = AssetsOrNull();
            // The order matters: the null test guards size(), and the sign test comes before the
            // cast to an unsigned type. With four entries, 0 to 3 are valid, and -1 or 4 gives the
            // Kind a null asset.
            const bool valid = assets && index >= 0 && static_cast<size_t>(index) < assets->size();
            Kind::Preview(*preview, valid ? &(*assets)[index] : nullptr);
        }
        activeColorIndex = index;
    }

protected:
    int EntryCount() const override {
        const auto* assets = AssetsOrNull();
        return assets ? static_cast<int>(assets->size()) : 0;
    }
    // Precondition for this and the next two methods: 0 <= index < EntryCount(). Without a
    // catalogue the count is 0, so no index qualifies.
    const std::string& EntryId(int index) const override { return (*AssetsOrNull())[index].id; }
    int EntryPrice(int index) const override { return (*AssetsOrNull())[index].price; }
    void PaintSwatch(engine::GameObject& row, int index) const override {
        // GetChild(0) is reached only when the row has a child; a bare row stays unpainted.
        if (row.transform().childCount() > 0)
            Kind::Paint(row.transform().GetChild(0)->gameObject(), (*AssetsOrNull())[index]);
    }
    std::vector<std::string>& OwnedIds() override { return Kind::Owned(*databaseHandler); }
    // The member pointer selects one string inside the live equipped record, so writing to the
    // result changes that record in memory.
    std::string& EquippedId() override { return databaseHandler->equippedDataObject.*Kind::equipped; }
    const char* OwnedKey() const override { return Kind::key; }

private:
    // Entry indexes below EntryCount imply a catalogue.
    static const auto* AssetsOrNull() {
        const CosmeticsData* catalogue = CosmeticsData::Instance().Get();
        return catalogue ? &(catalogue->*Kind::catalogue) : nullptr;
    }
};

namespace CosmeticKinds {

inline void PaintImage(engine::GameObject& image, engine::Color color) {
    if (auto* swatch = image.GetComponent<engine::Image>()) swatch->color = color;
}

// A kind with one colour: one swatch and one preview slot.
template <class Asset, std::vector<Asset> CosmeticsData::*Catalogue, int Slot>
struct SingleColor {
    // Republishes the template argument under the name CosmeticKindManager reads from each Kind.
    static constexpr auto catalogue = Catalogue;
    static void Paint(engine::GameObject& swatch, const Asset& asset) { PaintImage(swatch, asset.color); }
    // A null asset means the default: the colour passed is then a placeholder and the last
    // argument is true.
    static void Preview(MaterialModifier& preview, const Asset* asset) {
        preview.SetColor(Slot, asset ? asset->color : engine::Color{}, asset == nullptr);
    }
};

// The members here must all belong to one kind. The lookups and equipped fields of different kinds
// can share a type, so a mix-up could compile and store a hair id as the eye colour.
struct Hair : SingleColor<HairColor, &CosmeticsData::hairColors, MaterialModifier::HAIR_MAT_INDEX> {
    static constexpr auto lookup = &CosmeticsData::GetHairIndexWithID;
    static constexpr auto equipped = &Database::EquippedData::HairColorId;
    static constexpr const char* key = DatabaseHandler::HAIR_COLOR_KEY;
    static std::vector<std::string>& Owned(DatabaseHandler& db) { return db.hairColorObject.HairColorsOwned; }
};
struct Eye : SingleColor<EyeColor, &CosmeticsData::eyeColors, MaterialModifier::EYE_MAT_INDEX> {
    static constexpr auto lookup = &CosmeticsData::GetEyeIndexWithID;
    static constexpr auto equipped = &Database::EquippedData::EyeColorId;
    static constexpr const char* key = DatabaseHandler::EYE_COLOR_KEY;
    static std::vector<std::string>& Owned(DatabaseHandler& db) { return db.eyeColorObject.EyeColorsOwned; }
};
struct Skin : SingleColor<SkinColor, &CosmeticsData::skinColors, MaterialModifier::SKIN_MAT_INDEX> {
    static constexpr auto lookup = &CosmeticsData::GetSkinIndexWithID;
    static constexpr auto equipped = &Database::EquippedData::SkinColorId;
    static constexpr const char* key = DatabaseHandler::SKIN_COLOR_KEY;
    static std::vector<std::string>& Owned(DatabaseHandler& db) { return db.skinColorObject.SkinColorsOwned; }
};

// Outfit patterns: four swatches (children 0 to 3 of the picture) and four slots.
struct Outfit {
    // Four colours do not fit SingleColor, so this type supplies the same set of names itself.
    static constexpr auto catalogue = &CosmeticsData::outfitPatterns;
    static constexpr auto lookup = &CosmeticsData::GetOutfitPatternIndexWithID;
    static constexpr auto equipped = &Database::EquippedData::OutfitPatternId;
    static constexpr const char* key = DatabaseHandler::OUTFIT_PATTERN_KEY;
    static std::vector<std::string>& Owned(DatabaseHandler& db) {
        return db.outfitPatternObject.OutfitPatternsOwned;
    }
    static void Paint(engine::GameObject& holder, const OutfitPattern& p) {
        const engine::Color colors[] = {p.color1, p.color2, p.color3, p.color4};
        // The child count also bounds the loop, so a holder with two children shows color1 and
        // color2 only.
        for (int i = 0; i < 4 && i < holder.transform().childCount(); ++i)
            PaintImage(holder.transform().GetChild(i)->gameObject(), colors[i]);
    }
    static void Preview(MaterialModifier& preview, const OutfitPattern* p) {
        if (p)
            preview.SetOutfitColors(p->color1, p->color2, p->color3, p->color4, false);
        else
            preview.SetOutfitColors({}, {}, {}, {}, true);
    }
};

}  // namespace CosmeticKinds

// All behaviour comes from the Kind argument. Being real classes and not aliases, these names can
// be forward-declared.
class HairColorManager : public CosmeticKindManager<CosmeticKinds::Hair> {};
class EyeColorManager : public CosmeticKindManager<CosmeticKinds::Eye> {};
class SkinColorManager : public CosmeticKindManager<CosmeticKinds::Skin> {};
class OutfitPatternManager : public CosmeticKindManager<CosmeticKinds::Outfit> {};
