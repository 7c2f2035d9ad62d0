/*
 * Loads the player's cloud records into memory after a sign-in and writes changed ones back by
 * key. A load parses the whole answer into copies and replaces the in-memory records only when all
 * of them parse; then it raises onDataLoaded. Saves pass through one queue: SaveItems merges or
 * appends a request, PumpSaves starts those whose keys are free, and SaveRoutine sends one, runs
 * its actions and pumps again. These steps share waitingSaves_ and keysInFlight_, so a key has to
 * be released before a waiting save of it can start.
 */
#include "game/accounts/DatabaseHandler.h"

#include <exception>

#include "engine/log/Log.h"
#include "game/accounts/AuthenticationManager.h"
#include "game/app/Registration.h"
#include "game/matchmaking/InternetConnectionChecker.h"
#include "services/Exceptions.h"
#include "services/Services.h"

namespace {

// Reads one stored record; a missing key keeps the default record.
template <class Record>
bool ReadRecord(const std::map<std::string, std::string>& items, const char* key, Record& out) {
    // A missing key counts as success: without a stored "currency" the caller gets true and a
    // record of 100 Quazels. `out` is assigned only after a good parse.
    Record record{};
    auto it = items.find(key);
    if (it != items.end() && !engine::TryFromJson(it->second, record)) return false;
    out = std::move(record);
    return true;
}

}  // namespace

engine::Ref<DatabaseHandler>& DatabaseHandler::Instance() {
    return engine::App::Current().Instance<DatabaseHandler>();
}

void DatabaseHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void DatabaseHandler::Start() {
    // Bound to this component: the subscription ends with it.
    if (AuthenticationManager* auth = AuthenticationManager::Instance().Get())
        auth->onSignedIn.Add(this, [this] { LoadFullData(); });
}

void DatabaseHandler::LoadFullData() {
    // Each load takes a new number. If load 1 is still waiting when load 2 starts, loadGeneration_
    // is 2 and the answer to load 1 is dropped.
    StartCoroutine(LoadRoutine(++loadGeneration_));
}

engine::Coroutine DatabaseHandler::LoadRoutine(unsigned generation) {
    services::Services* services = services::Services::Find(app());
    if (!services) {
        FailLoad("no online services");
        co_return;
    }
    std::map<std::string, std::string> items;
    try {
        items = co_await services->CloudSave().LoadAll();
    } catch (const services::RequestFailedException& e) {
        // An outdated load fails silently, so it cannot mark a newer load as failed or bring up
        // the connection-lost screen.
        if (generation == loadGeneration_) FailLoad(std::to_string(e.errorCode()) + " E " + e.what());
        co_return;
    }
    // Has to come after the wait, when a newer load may have begun, and before ParseRecords, which
    // overwrites the records.
    if (generation != loadGeneration_) co_return;
    if (!ParseRecords(items)) co_return;
    app().log().Info("Data Loaded");
    // The flags change before the event, because a listener that saves a record would be refused
    // while isDataLoaded is false.
    isLoadFailed = false;
    isDataLoaded = true;
    onDataLoaded.Raise();
}

// Replaces all the records or none. On false, FailLoad has already reported the problem, so the
// caller only has to stop.
bool DatabaseHandler::ParseRecords(const std::map<std::string, std::string>& items) {
    // Parsed into copies first: a record that does not parse leaves every in-memory record as it was.
    Database::UserData userData;
    Database::UserStats userStats;
    Database::Currency currency;
    Database::EquippedData equipped;
    Database::ShopItems::ShopItem_HairColor hair;
    Database::ShopItems::ShopItem_SkinColor skin;
    Database::ShopItems::ShopItem_EyeColor eye;
    Database::ShopItems::ShopItem_OutfitPattern outfit;
    Database::ShopItems::ShopItem_LobbyMap maps;
    // Key of the first unreadable record; the chain stops there, and null means that every record
    // parsed.
    const char* bad = nullptr;
    if (!ReadRecord(items, USER_DATA_KEY, userData))
        bad = USER_DATA_KEY;
    else if (!ReadRecord(items, USER_STATS_KEY, userStats))
        bad = USER_STATS_KEY;
    else if (!ReadRecord(items, CURRENCY_KEY, currency))
        bad = CURRENCY_KEY;
    else if (!ReadRecord(items, EQUIPPED_DATA_KEY, equipped))
        bad = EQUIPPED_DATA_KEY;
    else if (!ReadRecord(items, HAIR_COLOR_KEY, hair))
        bad = HAIR_COLOR_KEY;
    else if (!ReadRecord(items, SKIN_COLOR_KEY, skin))
        bad = SKIN_COLOR_KEY;
    else if (!ReadRecord(items, EYE_COLOR_KEY, eye))
        bad = EYE_COLOR_KEY;
    else if (!ReadRecord(items, OUTFIT_PATTERN_KEY, outfit))
        bad = OUTFIT_PATTERN_KEY;
    else if (!ReadRecord(items, LOBBY_MAP_KEY, maps))
        bad = LOBBY_MAP_KEY;
    if (bad) {
        FailLoad(std::string("the stored record \"") + bad + "\" is not readable");
        return false;
    }
    userDataObject = std::move(userData);
    AuthenticationManager* auth = AuthenticationManager::Instance().Get();
    // When the name request of the sign-in failed, the stored Username stands in for it. The key
    // must be present, since a default record would put an empty name there. Clearing the flag
    // keeps a later load from replacing the name again.
    if (auth && auth->isNameReqError && items.count(USER_DATA_KEY)) {
        auth->playerName = userDataObject.Username;
        auth->isNameReqError = false;
    }
    userStatsObject = userStats;
    currencyObject = currency;
    equippedDataObject = std::move(equipped);
    hairColorObject = std::move(hair);
    skinColorObject = std::move(skin);
    eyeColorObject = std::move(eye);
    outfitPatternObject = std::move(outfit);
    lobbyMapObject = std::move(maps);
    return true;
}

// Leaves isDataLoaded and the records alone: before the first good load saves stay refused, and
// after one the earlier records remain in use.
void DatabaseHandler::FailLoad(const std::string& why) {
    // Visible: the connection-lost panel offers the way back to "SignIn", which loads again.
    isLoadFailed = true;
    app().log().Error("Loading the cloud records failed: " + why);
    if (InternetConnectionChecker* checker = InternetConnectionChecker::Instance().Get())
        checker->ShowConnectionLostScreen();
}

// The JSON text is made during the call, here and in the other Save methods below, so a change
// made to the record afterwards needs a save of its own.
void DatabaseHandler::SaveUserData(Action success, Action failure) {
    SaveData(USER_DATA_KEY, userDataObject, std::move(success), std::move(failure));
}
void DatabaseHandler::SaveUserStats(Action success, Action failure) {
    SaveData(USER_STATS_KEY, userStatsObject, std::move(success), std::move(failure));
}
void DatabaseHandler::SaveCurrencyData(Action success, Action failure) {
    SaveData(CURRENCY_KEY, currencyObject, std::move(success), std::move(failure));
}
void DatabaseHandler::SaveEquippedData(Action success, Action failure) {
    SaveData(EQUIPPED_DATA_KEY, equippedDataObject, std::move(success), std::move(failure));
}
void DatabaseHandler::SaveHairColorData(Action success, Action failure) {
    SaveData(HAIR_COLOR_KEY, hairColorObject, std::move(success), std::move(failure));
}
void DatabaseHandler::SaveSkinColorData(Action success, Action failure) {
    SaveData(SKIN_COLOR_KEY, skinColorObject, std::move(success), std::move(failure));
}
void DatabaseHandler::SaveEyeColorData(Action success, Action failure) {
    SaveData(EYE_COLOR_KEY, eyeColorObject, std::move(success), std::move(failure));
}
void DatabaseHandler::SaveOutfitPatternData(Action success, Action failure) {
    SaveData(OUTFIT_PATTERN_KEY, outfitPatternObject, std::move(success), std::move(failure));
}
void DatabaseHandler::SaveLobbyMapData(Action success, Action failure) {
    SaveData(LOBBY_MAP_KEY, lobbyMapObject, std::move(success), std::move(failure));
}

// Gives the record as it is in memory now, including changes not yet saved. An unknown key gives
// an empty text.
std::string DatabaseHandler::RecordText(const std::string& key) const {
    if (key == USER_DATA_KEY) return engine::ToJson(userDataObject);
    if (key == USER_STATS_KEY) return engine::ToJson(userStatsObject);
    if (key == CURRENCY_KEY) return engine::ToJson(currencyObject);
    if (key == EQUIPPED_DATA_KEY) return engine::ToJson(equippedDataObject);
    if (key == HAIR_COLOR_KEY) return engine::ToJson(hairColorObject);
    if (key == SKIN_COLOR_KEY) return engine::ToJson(skinColorObject);
    if (key == EYE_COLOR_KEY) return engine::ToJson(eyeColorObject);
    if (key == OUTFIT_PATTERN_KEY) return engine::ToJson(outfitPatternObject);
    if (key == LOBBY_MAP_KEY) return engine::ToJson(lobbyMapObject);
    return {};
}

// Only successful saves fill storedItems_; a load does not, so the text stays empty after a load
// until this key has been saved.
std::string DatabaseHandler::StoredText(const std::string& key) const {
    auto it = storedItems_.find(key);
    return it == storedItems_.end() ? std::string() : it->second;
}

// For example, while a balance of 90 is in flight, a save of 80 waits; a save of 70 then replaces
// its text. The 80 is never sent, and the actions of both requests run on the result of the 70.
void DatabaseHandler::SaveItems(std::map<std::string, std::string> items, Action success, Action failure) {
    // A waiting save of exactly the same keys takes the newer text: only the latest is worth sending.
    for (SaveRequest& waiting : waitingSaves_) {
        // Both maps are sorted by key, so walking them side by side compares the key sets. Equal
        // sizes keep `b` from running past its end.
        bool sameKeys = waiting.items.size() == items.size();
        for (auto a = waiting.items.begin(), b = items.begin(); sameKeys && a != waiting.items.end();
             ++a, ++b)
            sameKeys = a->first == b->first;
        if (!sameKeys) continue;
        // The merged request keeps its place in the queue, so its keys stay ahead of requests that
        // were added later.
        waiting.items = std::move(items);
        waiting.actions.emplace_back(std::move(success), std::move(failure));
        PumpSaves();
        return;
    }
    waitingSaves_.push_back(SaveRequest{std::move(items), {{std::move(success), std::move(failure)}}});
    PumpSaves();
}

void DatabaseHandler::PumpSaves() {
    // A request starts when none of its keys is in flight or wanted by an earlier waiting request,
    // so the saves of one key reach the service in the order they were asked for.
    std::set<std::string> claimed = keysInFlight_;
    for (auto it = waitingSaves_.begin(); it != waitingSaves_.end();) {
        bool free = true;
        for (const auto& item : it->items) free = free && !claimed.count(item.first);
        // A blocked request claims its keys too. With "currency" in flight, a waiting save of
        // currency and hair holds back a later save of hair alone, which would otherwise overtake
        // it. The claim follows the test above, or a request would block itself.
        for (const auto& item : it->items) claimed.insert(item.first);
        if (!free) {
            ++it;
            continue;
        }
        // The keys stay marked until SaveRoutine erases them, which holds back later requests for
        // any of them.
        for (const auto& item : it->items) keysInFlight_.insert(item.first);
        SaveRequest request = std::move(*it);
        it = waitingSaves_.erase(it);
        StartCoroutine(SaveRoutine(std::move(request)));
    }
}

// Takes the request by value, so its texts and actions live in the coroutine across the wait.
engine::Coroutine DatabaseHandler::SaveRoutine(SaveRequest request) {
    std::string keys;
    for (const auto& item : request.items) keys += (keys.empty() ? "" : ", ") + item.first;
    // Empty means success. Every failing branch puts text here; a service error contributes at
    // least its code.
    std::string failure;
    services::Services* services = services::Services::Find(app());
    // Tested when the save starts, not when it was asked for. A refused save still releases its
    // keys and runs its failure actions.
    if (!isDataLoaded) {
        failure = "the records are not loaded";
    } else if (!services) {
        failure = "no online services";
    } else {
        try {
            co_await services->CloudSave().Save(request.items);
        } catch (const services::RequestFailedException& e) {
            failure = std::to_string(e.errorCode()) + " " + e.what();
        }
    }
    // Done after a failure as well, or later saves of these keys would wait forever. Releasing
    // before the actions lets a save requested by an action start.
    for (const auto& item : request.items) keysInFlight_.erase(item.first);
    if (failure.empty())
        for (const auto& item : request.items) storedItems_[item.first] = item.second;
    else
        app().log().Error("Saving " + keys + " failed: " + failure);
    // A merged request holds several pairs, run in the order the saves were asked for.
    for (auto& [onSuccess, onFailure] : request.actions) {
        if (!failure.empty()) {
            if (onFailure) onFailure();
            continue;
        }
        try {
            if (onSuccess) onSuccess();
        } catch (const std::exception& e) {
            // The save is stored: undoing the caller's change here would lose what was stored.
            app().log().Error("After saving " + keys + ": " + e.what());
        }
    }
    // Starts the requests that were waiting for the keys released above.
    PumpSaves();
}
