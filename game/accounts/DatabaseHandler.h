#pragma once

#include <exception>
#include <functional>
#include <map>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/json/Json.h"
#include "game/accounts/Database.h"

// The player's cloud records in memory, loaded after every completed sign-in. Reachable from sign-in
// until sign-out; the first instance registers. Callers change a record in place, then save its key.
//
// The cloud save connection is not part of this client yet: a save writes the record's JSON text to
// an in-memory store of this handler (readable with StoredText) and reports success.
class DatabaseHandler : public engine::Behaviour {
public:
    static constexpr const char* USER_DATA_KEY = "user_data";
    static constexpr const char* USER_STATS_KEY = "user_stats";
    static constexpr const char* CURRENCY_KEY = "currency";
    static constexpr const char* EQUIPPED_DATA_KEY = "equipped_data";

    static engine::Ref<DatabaseHandler>& Instance();

    Database::UserData userDataObject;
    Database::UserStats userStatsObject;
    Database::Currency currencyObject;
    Database::EquippedData equippedDataObject;
    bool isDataLoaded = false;     // a load has finished
    engine::Event<> onDataLoaded;  // raised after each finished load

    void Awake() override;

    // Each saves exactly one key; success or failure runs the matching optional action.
    void SaveUserData(std::function<void()> success = {}, std::function<void()> failure = {});
    void SaveUserStats(std::function<void()> success = {}, std::function<void()> failure = {});
    void SaveCurrencyData(std::function<void()> success = {}, std::function<void()> failure = {});
    void SaveEquippedData(std::function<void()> success = {}, std::function<void()> failure = {});

    // Saves the record's JSON text under `key`. A failure, including one thrown by the success
    // action, is logged and runs the failure action; there is no retry.
    template <class Record>
    void SaveData(const std::string& key, const Record& record, std::function<void()> success,
                  std::function<void()> failure) {
        StoreAndReport(key, engine::ToJson(record), std::move(success), std::move(failure));
    }

    // The text last saved under `key`, empty when none was.
    std::string StoredText(const std::string& key) const;

private:
    void StoreAndReport(const std::string& key, std::string text, std::function<void()> success,
                        std::function<void()> failure);

    std::map<std::string, std::string> storedItems_;
};
