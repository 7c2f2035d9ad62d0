/*
 * Hands test items to the host's own player on a key press, replacing the previous one each time.
 * The whole path runs on the server only, and a single remembered item links one press to the
 * next.
 */
#include "game/minigames/items/TempHoldTester.h"

#include "engine/App.h"
#include "engine/input/Input.h"
#include "game/minigames/HeldItems.h"
#include "game/minigames/items/Bomb.h"
#include "game/minigames/items/Item.h"
#include "net/NetworkManager.h"

void TempHoldTester::Update() {
    if (app().input().GetKeyDown(engine::KeyCode::O)) OnPress();
}

void TempHoldTester::OnPress() {
    net::NetworkManager* manager = net::NetworkManager::Singleton();
    if (!manager || !manager->IsServer()) return;
    HeldItems::DespawnItem(lastItem_.Get());
    lastItem_ = {};
    const int step = press_;
    // The step runs 0, 1, 2, 3 and back to 0; step 3 has no prefab, so that press only takes the
    // last item away.
    press_ = (press_ + 1) % 4;
    const std::string* prefab = step == 0   ? &bombPrefab
                                : step == 1 ? &swordPrefab
                                : step == 2 ? &tagStickPrefab
                                            : nullptr;
    if (!prefab) return;
    Item* item = HeldItems::CreateItem(*prefab);
    if (!item) return;
    // Set before the item is given, since Bomb::Start sends this value to the peers.
    if (Bomb* bomb = item->GetComponent<Bomb>()) bomb->bombTimer = kBombBlastSeconds;
    if (HeldItems::GiveItem(*item, manager->LocalClientId())) lastItem_ = engine::Ref<Item>(*item);
}
