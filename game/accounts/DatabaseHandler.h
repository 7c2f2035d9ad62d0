#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/json/Json.h"
#include "game/accounts/Database.h"

// The player's nine cloud records in memory, loaded from the cloud save service after every
// completed sign-in. Reachable from sign-in until sign-out; the first instance registers. Callers
// change a record in place, then save its key.
//
// Saves are refused until a load has finished, so defaults never overwrite stored records that could
// not be read. Saves of one key are serialised: while one is in flight the latest text waits and is
// sent after it (the actions of every request it replaced run on its result).
class DatabaseHandler : public engine::Behaviour {
public:
    static constexpr const char* USER_DATA_KEY = "user_data";
    static constexpr const char* USER_STATS_KEY = "user_stats";
    static constexpr const char* CURRENCY_KEY = "currency";
    static constexpr const char* EQUIPPED_DATA_KEY = "equipped_data";
    static constexpr const char* HAIR_COLOR_KEY = "shopItem_HairColor";
    static constexpr const char* SKIN_COLOR_KEY = "shopItem_SkinColor";
    static constexpr const char* EYE_COLOR_KEY = "shopItem_EyeColor";
    static constexpr const char* OUTFIT_PATTERN_KEY = "shopItem_OutfitPattern";
    static constexpr const char* LOBBY_MAP_KEY = "shopItem_LobbyMap";

    using Action = std::function<void()>;

    static engine::Ref<DatabaseHandler>& Instance();

    Database::UserData userDataObject;
    Database::UserStats userStatsObject;
    Database::Currency currencyObject;
    Database::EquippedData equippedDataObject;
    Database::ShopItems::ShopItem_HairColor hairColorObject;
    Database::ShopItems::ShopItem_SkinColor skinColorObject;
    Database::ShopItems::ShopItem_EyeColor eyeColorObject;
    Database::ShopItems::ShopItem_OutfitPattern outfitPatternObject;
    Database::ShopItems::ShopItem_LobbyMap lobbyMapObject;
    bool isDataLoaded = false;     // a load has finished
    bool isLoadFailed = false;     // the last load failed (service error or a record that did not parse)
    engine::Event<> onDataLoaded;  // raised after each finished load

    void Awake() override;
    void Start() override;

    // Loads every record; missing keys get their defaults and nothing is written back.
    void LoadFullData();

    // Each saves exactly one key; success or failure runs the matching optional action.
    void SaveUserData(Action success = {}, Action failure = {});
    void SaveUserStats(Action success = {}, Action failure = {});
    void SaveCurrencyData(Action success = {}, Action failure = {});
    void SaveEquippedData(Action success = {}, Action failure = {});
    void SaveHairColorData(Action success = {}, Action failure = {});
    void SaveSkinColorData(Action success = {}, Action failure = {});
    void SaveEyeColorData(Action success = {}, Action failure = {});
    void SaveOutfitPatternData(Action success = {}, Action failure = {});
    void SaveLobbyMapData(Action success = {}, Action failure = {});

    // Saves the record's JSON text under `key`. A failed save is logged and runs the failure action;
    // there is no retry. A fault inside the success action is logged only: the save did happen.
    template <class Record>
    void SaveData(const std::string& key, const Record& record, Action success = {}, Action failure = {}) {
        SaveItems({{key, engine::ToJson(record)}}, std::move(success), std::move(failure));
    }

    // Saves several keys in one transaction of the service: all of them or none (a purchase stores
    // the wallet and the owned list together).
    void SaveItems(std::map<std::string, std::string> items, Action success = {}, Action failure = {});

    // The JSON text of the record kept under `key` (one of the nine keys).
    std::string RecordText(const std::string& key) const;
    // The text last saved under `key` by this handler, empty when none was.
    std::string StoredText(const std::string& key) const;

private:
    struct SaveRequest {
        std::map<std::string, std::string> items;
        std::vector<std::pair<Action, Action>> actions;  // success, failure
    };

    engine::Coroutine LoadRoutine(unsigned generation);
    bool ParseRecords(const std::map<std::string, std::string>& items);
    void FailLoad(const std::string& why);
    void PumpSaves();
    engine::Coroutine SaveRoutine(SaveRequest request);

    unsigned loadGeneration_ = 0;  // the newest load wins
    std::deque<SaveRequest> waitingSaves_;
    std::set<std::string> keysInFlight_;
    std::map<std::string, std::string> storedItems_;
};
