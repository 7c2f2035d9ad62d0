#include "game/accounts/DatabaseHandler.h"

#include "engine/log/Log.h"
#include "game/app/Registration.h"

engine::Ref<DatabaseHandler>& DatabaseHandler::Instance() {
    return engine::App::Current().Instance<DatabaseHandler>();
}

void DatabaseHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void DatabaseHandler::SaveUserData(std::function<void()> success, std::function<void()> failure) {
    SaveData(USER_DATA_KEY, userDataObject, std::move(success), std::move(failure));
}

void DatabaseHandler::SaveUserStats(std::function<void()> success, std::function<void()> failure) {
    SaveData(USER_STATS_KEY, userStatsObject, std::move(success), std::move(failure));
}

void DatabaseHandler::SaveCurrencyData(std::function<void()> success, std::function<void()> failure) {
    SaveData(CURRENCY_KEY, currencyObject, std::move(success), std::move(failure));
}

void DatabaseHandler::SaveEquippedData(std::function<void()> success, std::function<void()> failure) {
    SaveData(EQUIPPED_DATA_KEY, equippedDataObject, std::move(success), std::move(failure));
}

std::string DatabaseHandler::StoredText(const std::string& key) const {
    auto it = storedItems_.find(key);
    return it == storedItems_.end() ? std::string() : it->second;
}

void DatabaseHandler::StoreAndReport(const std::string& key, std::string text, std::function<void()> success,
                                     std::function<void()> failure) {
    // Each save sends the record's whole current text, so the last save of a key wins.
    storedItems_[key] = std::move(text);
    try {
        if (success) success();
    } catch (const std::exception& e) {
        app().log().Error("Saving " + key + " failed: " + e.what());
        if (failure) failure();
    }
}
