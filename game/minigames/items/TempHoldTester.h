#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

class Item;

// A debugging aid on the host: each press of O takes back the item it handed out last and, cycling
// through four presses, gives the own player a bomb (that never blows up in practice), a sword, a tag
// stick, then nothing.
class TempHoldTester : public engine::Behaviour {
public:
    static constexpr int kBombBlastSeconds = 9999;

    std::string bombPrefab;
    std::string swordPrefab;
    std::string tagStickPrefab;

    void Update() override;
    void OnPress();

private:
    engine::Ref<Item> lastItem_;
    int press_ = 0;
};
