#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Text.h"

// The menu's Quazel wallet: shows the balance of the "currency" record on every balance label,
// spends Quazels for the shops with a save, and adds Quazels with a fly-in of coin images and a
// count-up of the labels. The first instance registers. The economy is client-side: the balance is
// the player's own cloud record.
class CurrencyManager : public engine::Behaviour {
public:
    using Action = std::function<void()>;

    static engine::Ref<CurrencyManager>& Instance();

    std::vector<engine::Ref<engine::Text>> quazelsText;         // any may be absent
    std::vector<engine::Ref<engine::GameObject>> quazelsImage;  // the coins that fly on a gain
    engine::Ref<engine::GameObject> quazelsTarget;
    float animDuration = 2;
    float quazelIncreamentDuration = 1;
    engine::Ease animationEase = engine::Ease::OutQuad;
    std::vector<engine::Vector2> orgPos;
    engine::Vector2 targetPos;
    int currentQuazels = 0;

    void Awake() override;
    void Start() override;

    // Takes the amount from the record and saves "currency": success runs the action, then the
    // labels follow; failure refunds the record, refreshes, then runs the failure action.
    void SpendQuazels(int amount, Action success = {}, Action failure = {});

    // A purchase: the price leaves the wallet and the item joins its owned list (`addItem` changes
    // the list record under `ownedKey`, `removeItem` undoes that) in one save of both records, so a
    // failed save or a stop in between can neither lose the Quazels nor charge twice. The balance is
    // checked again here; a failure puts both records back in memory.
    void Purchase(int price, const std::string& ownedKey, Action addItem, Action removeItem, Action success,
                  Action failure);

    // Adds to the record, saves "currency" and animates the gain.
    void AddQuazels(int amount);

    // The balance on every present label.
    void RefreshUI();

private:
    void ShowOnLabels(int value);
    engine::Coroutine CountUp();
    engine::CoroutineHandle countUp_{};
};
