#pragma once

#include <functional>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "game/accounts/Database.h"

// The player's cloud records in memory, loaded after every completed sign-in. Reachable from sign-in
// until sign-out; the first instance registers.
class DatabaseHandler : public engine::Behaviour {
public:
    static constexpr const char* USER_DATA_KEY = "user_data";
    static constexpr const char* USER_STATS_KEY = "user_stats";

    static engine::Ref<DatabaseHandler>& Instance();

    Database::UserData userDataObject;
    Database::UserStats userStatsObject;
    bool isDataLoaded = false;     // a load has finished
    engine::Event<> onDataLoaded;  // raised after each finished load

    void Awake() override;

    // Saves "user_data"; success or failure runs the matching optional action.
    void SaveUserData(std::function<void()> success = {}, std::function<void()> failure = {});
};
