/*
 * Finds cosmetics by id with one linear search shared by the four kinds, and keeps the registered
 * catalogue's object across scene loads. A result is an index into the public list of the same
 * kind, so it holds only while that list keeps its order.
 */
#include "game/accounts/cosmetics/CosmeticsData.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/app/Registration.h"

namespace {

template <class Asset>
int IndexWithId(const std::vector<Asset>& assets, const std::string& id) {
    for (size_t i = 0; i < assets.size(); ++i)
        if (assets[i].id == id) return static_cast<int>(i);
    // Callers must test for -1 before indexing a list.
    return -1;
}

}  // namespace

engine::Ref<CosmeticsData>& CosmeticsData::Instance() {
    return engine::App::Current().Instance<CosmeticsData>();
}

void CosmeticsData::Awake() {
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    app().DontDestroyOnLoad(gameObject());
}

int CosmeticsData::GetHairIndexWithID(const std::string& id) const {
    return IndexWithId(hairColors, id);
}
int CosmeticsData::GetSkinIndexWithID(const std::string& id) const {
    return IndexWithId(skinColors, id);
}
int CosmeticsData::GetEyeIndexWithID(const std::string& id) const {
    return IndexWithId(eyeColors, id);
}
int CosmeticsData::GetOutfitPatternIndexWithID(const std::string& id) const {
    return IndexWithId(outfitPatterns, id);
}
