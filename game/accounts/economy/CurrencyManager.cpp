/*
 * Changes the Quazel balance in the database record and lets the labels follow. Spending and
 * purchases alter the record in memory first, save it, and put it back if the save fails. Gains
 * are saved at once, while the labels catch up through coin flights and the CountUp coroutine. The
 * record holds the true balance; currentQuazels is the last settled value shown, from which a
 * count starts.
 */
#include "game/accounts/economy/CurrencyManager.h"

#include <algorithm>
#include <map>

#include "engine/App.h"
#include "engine/tween/Tween.h"
#include "game/accounts/DatabaseHandler.h"
#include "game/app/Registration.h"

namespace {

constexpr float kCoinStagger = 0.1f;  // seconds between two coins' flights

engine::Vector2 Flat(engine::Vector3 p) {
    return {p.x, p.y};
}

}  // namespace

engine::Ref<CurrencyManager>& CurrencyManager::Instance() {
    return engine::App::Current().Instance<CurrencyManager>();
}

void CurrencyManager::Awake() {
    RegisterFirstInstance(*this);
}

void CurrencyManager::Start() {
    if (DatabaseHandler* db = DatabaseHandler::Instance().Get()) {
        // Data that is already loaded is shown at once, since the load event may have passed
        // before this subscription.
        if (db->isDataLoaded)
            RefreshUI();
        else
            db->onDataLoaded.Add(this, [this] { RefreshUI(); });
    }
    if (auto* target = quazelsTarget.Get()) targetPos = Flat(target->transform().position());
    orgPos.clear();
    // An absent coin still gets an entry, so orgPos keeps the same indexes as quazelsImage.
    for (const auto& coin : quazelsImage)
        orgPos.push_back(coin ? Flat(coin->transform().position()) : engine::Vector2{});
}

void CurrencyManager::RefreshUI() {
    DatabaseHandler* db = DatabaseHandler::Instance().Get();
    if (!db) return;
    currentQuazels = db->currencyObject.Quazels;
    ShowOnLabels(currentQuazels);
}

void CurrencyManager::ShowOnLabels(int value) {
    for (const auto& label : quazelsText)
        if (auto* text = label.Get()) text->text = std::to_string(value);
}

void CurrencyManager::SpendQuazels(int amount, Action success, Action failure) {
    DatabaseHandler* db = DatabaseHandler::Instance().Get();
    if (!db) {
        if (failure) failure();
        return;
    }
    db->currencyObject.SpendQuazels(amount);
    // The save can finish after this object is gone. The callbacks then skip the labels but still
    // run the caller's action, and a failure still refunds the record.
    engine::Ref<CurrencyManager> self(*this);
    db->SaveCurrencyData(
        [self, success] {
            if (success) success();
            if (CurrencyManager* wallet = self.Get()) wallet->RefreshUI();
        },
        [self, amount, failure] {
            if (DatabaseHandler* records = DatabaseHandler::Instance().Get())
                records->currencyObject.AddQuazels(amount);
            if (CurrencyManager* wallet = self.Get()) wallet->RefreshUI();
            if (failure) failure();
        });
}

void CurrencyManager::Purchase(int price, const std::string& ownedKey, Action addItem, Action removeItem,
                               Action success, Action failure) {
    DatabaseHandler* db = DatabaseHandler::Instance().Get();
    // A negative price would otherwise raise the balance when spent; it becomes 0, a free item.
    price = std::max(price, 0);
    if (!db || !db->currencyObject.CanSpendQuazels(price)) {
        if (failure) failure();
        return;
    }
    db->currencyObject.SpendQuazels(price);
    if (addItem) addItem();
    // The texts are built after both changes above, so the one save carries the lowered balance
    // together with the new item.
    std::map<std::string, std::string> items{
        {DatabaseHandler::CURRENCY_KEY, db->RecordText(DatabaseHandler::CURRENCY_KEY)},
        {ownedKey, db->RecordText(ownedKey)}};
    engine::Ref<CurrencyManager> self(*this);
    db->SaveItems(
        std::move(items),
        [self, success] {
            if (success) success();
            if (CurrencyManager* wallet = self.Get()) wallet->RefreshUI();
        },
        [self, price, removeItem, failure] {
            if (DatabaseHandler* records = DatabaseHandler::Instance().Get())
                records->currencyObject.AddQuazels(price);
            if (removeItem) removeItem();
            if (CurrencyManager* wallet = self.Get()) wallet->RefreshUI();
            if (failure) failure();
        });
}

void CurrencyManager::AddQuazels(int amount) {
    DatabaseHandler* db = DatabaseHandler::Instance().Get();
    if (!db) return;
    db->currencyObject.AddQuazels(amount);
    db->SaveCurrencyData();
    // A gain during a running count restarts it from currentQuazels, which is set only when a
    // count ends. From 100, gains of 50 and then 30 count from 100 to 180.
    if (countUp_) StopCoroutine(countUp_);
    for (size_t i = 0; i < quazelsImage.size(); ++i) {
        engine::GameObject* coin = quazelsImage[i].Get();
        if (!coin) continue;
        engine::Vector2 start = i < orgPos.size() ? orgPos[i] : engine::Vector2{};
        coin->transform().SetPosition({start.x, start.y, 0});
        coin->SetActive(true);
        // A coin may still be flying from an earlier gain; that flight must end before a new one
        // moves the same transform.
        engine::Tween::Kill(coin->transform());
        engine::Ref<engine::GameObject> coinRef(*coin);
        engine::Tween::Move(coin->transform(), {targetPos.x, targetPos.y, 0}, animDuration)
            .SetDelay(kCoinStagger * static_cast<float>(i))
            .SetEase(animationEase)
            .OnComplete(coin, [coinRef] {
                if (auto* flown = coinRef.Get()) flown->SetActive(false);
            });
    }
    countUp_ = StartCoroutine(CountUp());
}

engine::Coroutine CurrencyManager::CountUp() {
    // With the default 2 seconds this waits 1.9, so the labels begin to climb just before the
    // first coin lands.
    co_await engine::WaitForSeconds(animDuration - kCoinStagger);
    const int from = currentQuazels;
    float t = 0;
    DatabaseHandler* db = DatabaseHandler::Instance().Get();
    while (db && t < quazelIncreamentDuration) {
        t += app().time().deltaTime;
        // The balance is read again on each pass, so a change during the count moves the target.
        const int balance = db->currencyObject.Quazels;
        const float progress = std::min(1.0f, t / quazelIncreamentDuration);
        // From 100 to a balance of 150, half the duration gives 100 + 50 * 0.5 = 125.
        ShowOnLabels(from + static_cast<int>(static_cast<float>(balance - from) * progress));
        if (t < quazelIncreamentDuration) co_await engine::NextFrame();
        db = DatabaseHandler::Instance().Get();  // the records may have gone with a sign-out
    }
    if (!db) co_return;
    // The exact balance is settled here, also when the duration is 0 and the loop never ran.
    currentQuazels = db->currencyObject.Quazels;
    ShowOnLabels(currentQuazels);
    countUp_ = {};
}
