#pragma once

#include <string>
#include <vector>

#include "game/accounts/cosmetics/CosmeticsData.h"
#include "game/accounts/shop/ColorManager.h"

// The four lists of the customise panel; each binds ColorManager to one catalogue array, its owned
// list, its equipped id and its preview slots.
class HairColorManager : public ColorManager {
public:
    int GetIndexWithID(const std::string& id) const override;
    void ChangeColor(int index) override;

protected:
    int EntryCount() const override;
    const std::string& EntryId(int index) const override;
    int EntryPrice(int index) const override;
    void PaintSwatch(engine::GameObject& row, int index) const override;
    std::vector<std::string>& OwnedIds() override;
    std::string& EquippedId() override;
    const char* OwnedKey() const override { return DatabaseHandler::HAIR_COLOR_KEY; }
};

class EyeColorManager : public ColorManager {
public:
    int GetIndexWithID(const std::string& id) const override;
    void ChangeColor(int index) override;

protected:
    int EntryCount() const override;
    const std::string& EntryId(int index) const override;
    int EntryPrice(int index) const override;
    void PaintSwatch(engine::GameObject& row, int index) const override;
    std::vector<std::string>& OwnedIds() override;
    std::string& EquippedId() override;
    const char* OwnedKey() const override { return DatabaseHandler::EYE_COLOR_KEY; }
};

class SkinColorManager : public ColorManager {
public:
    int GetIndexWithID(const std::string& id) const override;
    void ChangeColor(int index) override;

protected:
    int EntryCount() const override;
    const std::string& EntryId(int index) const override;
    int EntryPrice(int index) const override;
    void PaintSwatch(engine::GameObject& row, int index) const override;
    std::vector<std::string>& OwnedIds() override;
    std::string& EquippedId() override;
    const char* OwnedKey() const override { return DatabaseHandler::SKIN_COLOR_KEY; }
};

class OutfitPatternManager : public ColorManager {
public:
    int GetIndexWithID(const std::string& id) const override;
    void ChangeColor(int index) override;

protected:
    int EntryCount() const override;
    const std::string& EntryId(int index) const override;
    int EntryPrice(int index) const override;
    void PaintSwatch(engine::GameObject& row, int index) const override;
    std::vector<std::string>& OwnedIds() override;
    std::string& EquippedId() override;
    const char* OwnedKey() const override { return DatabaseHandler::OUTFIT_PATTERN_KEY; }
};
