/*
 * Keeps one disabled flag per game mode and per map on each peer, plus a derived hidden flag per
 * map, and turns them into asset state and panel rows. On the host, OnNetworkSpawn loads the
 * flags, mends them, derives the hidden ones and then starts serving joining players; on a client
 * the lists stay empty until a remote call or the panel fills them. A click goes through a Switch
 * method to a remote call whose body writes the flags, and ApplyToAssets carries them to the
 * assets and to Paint. Flags, rows and tables share one index, so their order must stay the same.
 */
#include "game/match/MapsAndGamesHandler.h"

#include <algorithm>
#include <set>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/json/Json.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/Toast.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"

namespace {

constexpr float kToastSeconds = 2;

// Gives null when the object has too few children, so a template without that child loses just
// that part of its display. Only the upper end is compared: callers pass an index of zero or more.
engine::GameObject* Child(engine::GameObject& object, int index) {
    engine::Transform& t = object.transform();
    return index < t.childCount() ? &t.GetChild(index)->gameObject() : nullptr;
}

void PlayClick() {
    if (AudioManager* audio = AudioManager::Instance().Get()) audio->PlayButtonClickSound();
}

}  // namespace

engine::Ref<MapsAndGamesHandler>& MapsAndGamesHandler::Instance() {
    return engine::App::Current().Instance<MapsAndGamesHandler>();
}

void MapsAndGamesHandler::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

// The roster's callbacks capture this object, so they leave the event before it goes. The
// registration is emptied only if it still points here; a second handler that lost the FirstWins
// registration must not clear the first one's.
void MapsAndGamesHandler::OnDestroy() {
    if (PlayerDataHandler* roster = playerDataHandler.Get()) roster->onPlayerDataAdded.RemoveAll(this);
    engine::Ref<MapsAndGamesHandler>& instance = app().Instance<MapsAndGamesHandler>();
    if (instance.Get() == this) instance = {};
}

// Zero while no match manager is known, so the loops and flag lists built on this count come out
// empty instead of failing. MapCount keeps the same rule.
size_t MapsAndGamesHandler::GameCount() const {
    return networkGameManager ? networkGameManager->gamesData.size() : 0;
}
size_t MapsAndGamesHandler::MapCount() const {
    return networkGameManager ? networkGameManager->mapsData.size() : 0;
}
// Needs a live match manager and an index below MapCount(); neither is checked here. The callers'
// loops are bounded by MapCount() or by mapsDisabledStatus, which takes its size from it.
GameCategory MapsAndGamesHandler::MapCategory(size_t i) const {
    return networkGameManager->mapsData[i]->category;
}
GameCategory MapsAndGamesHandler::GameModeCategory(size_t i) const {
    return networkGameManager->gamesData[i]->category;
}

void MapsAndGamesHandler::OnNetworkSpawn() {
    networkGameManager = NetworkGameManager::Instance();
    playerDataHandler = PlayerDataHandler::Instance();
    // A client loads nothing of its own: its flags arrive by remote call, and its panel is
    // labelled for viewing.
    if (!IsServer()) {
        if (engine::Text* label = editPanelButtonText.Get()) label->text = "VIEW MAPS AND GAMES";
        if (engine::GameObject* view = viewModeUI.Get()) view->SetActive(true);
        return;
    }
    // The order matters from here on. The rules need loaded flags, the hidden flags are derived
    // from the mended game mode flags, and the assets take the result.
    gameModeDisabledStatus = LoadStored(GameModesStatusKey, GameCount());
    mapsDisabledStatus = LoadStored(MapsStatusKey, MapCount());
    EnforceRules();
    GetMapHideStatus();
    ApplyToAssets();
    // Subscribed last, so that a joining player is answered from finished flags and not from
    // half-loaded ones.
    if (PlayerDataHandler* roster = playerDataHandler.Get())
        roster->onPlayerDataAdded.Add(this, [this](const PlayerData& d) { OnPlayerJoined(d); });
}

// The result has exactly `size` entries whatever was stored, and an entry that cannot be read
// means enabled. With size 4 and a stored list of [true, false], the result is true, false, false,
// false; a longer stored list is cut at the table's end.
std::vector<bool> MapsAndGamesHandler::LoadStored(const char* key, size_t size) const {
    std::vector<bool> flags(size, false);
    engine::PlayerPrefs& prefs = app().prefs();
    if (!prefs.HasKey(key)) return flags;
    try {
        const engine::JsonValue json = engine::JsonValue::parse(prefs.GetString(key));
        // The key is tested before it is read because operator[] on a const JSON object must not
        // be used with a key that is absent.
        if (!json.is_object() || !json.contains("values") || !json["values"].is_array()) return flags;
        const engine::JsonValue& values = json["values"];
        // The type test keeps get<bool>() from throwing, so one entry of another type counts as
        // enabled and the entries after it are still read.
        for (size_t i = 0; i < size && i < values.size(); ++i)
            flags[i] = values[i].is_boolean() && values[i].get<bool>();
    } catch (const nlohmann::json::exception&) {
        // Not JSON: everything enabled.
    }
    return flags;
}

// Writes the shape LoadStored reads: the flags false, true become {"values":[false,true]}. The
// empty array is set first so that an empty list is still stored as an array and not as null.
void MapsAndGamesHandler::Store(const char* key, const std::vector<bool>& flags) const {
    if (!IsServer()) return;  // the stored flags are the host's own
    engine::JsonValue json;
    json["values"] = engine::JsonValue::array();
    for (bool v : flags) json["values"].push_back(v);
    app().prefs().SetString(key, json.dump());
    (void)app().prefs().Save();  // a failed write keeps the flags for this run; nothing to retry
}

// Stored flags may break the rules (written by an older table, or edited): every game mode is
// enabled again when none is, and every map of a category that has maps when none of them is. The
// mended flags are stored again.
void MapsAndGamesHandler::EnforceRules() {
    bool changedGames = false;
    bool changedMaps = false;
    // all_of is true for an empty list, so emptiness is tested first. Otherwise a missing table
    // would count as a broken rule and an empty list would overwrite the stored flags.
    if (!gameModeDisabledStatus.empty() &&
        std::all_of(gameModeDisabledStatus.begin(), gameModeDisabledStatus.end(), [](bool d) { return d; })) {
        std::fill(gameModeDisabledStatus.begin(), gameModeDisabledStatus.end(), false);
        changedGames = true;
    }
    // Categories are taken from the maps and not from the game modes, so a category without maps
    // is never looked at and cannot fail the rule.
    std::set<GameCategory> categories;
    for (size_t i = 0; i < mapsDisabledStatus.size(); ++i) categories.insert(MapCategory(i));
    for (GameCategory category : categories) {
        bool anyEnabled = false;
        for (size_t i = 0; i < mapsDisabledStatus.size(); ++i)
            if (MapCategory(i) == category && !mapsDisabledStatus[i]) anyEnabled = true;
        // One enabled map is enough to leave the category as the host set it. If maps 0 and 2
        // share a category and both are disabled, both are switched on, while a disabled map 1 of
        // another category with an enabled map stays off.
        if (anyEnabled) continue;
        for (size_t i = 0; i < mapsDisabledStatus.size(); ++i)
            if (MapCategory(i) == category) mapsDisabledStatus[i] = false;
        changedMaps = true;
    }
    if (changedGames) Store(GameModesStatusKey, gameModeDisabledStatus);
    if (changedMaps) Store(MapsStatusKey, mapsDisabledStatus);
}

// Derives the hidden flags from the game mode flags alone; a map's own disabled flag plays no
// part. With mode 0 of category A disabled and mode 1 of category B enabled, the maps of A are
// hidden and those of B shown. It must run again after a change to the game mode flags.
void MapsAndGamesHandler::GetMapHideStatus() {
    std::set<GameCategory> enabled;
    // A game mode without a flag counts as enabled, so this also works on a client that has not
    // received its lists yet.
    for (size_t i = 0; i < GameCount(); ++i)
        if (i >= gameModeDisabledStatus.size() || !gameModeDisabledStatus[i])
            enabled.insert(GameModeCategory(i));
    mapHideStatus.assign(MapCount(), false);
    for (size_t i = 0; i < MapCount(); ++i) mapHideStatus[i] = !enabled.count(MapCategory(i));
}

// An index outside the list, or a list not filled yet, answers false, which means not hidden.
bool MapsAndGamesHandler::GetMapHidStatus(int mapIndex) const {
    return mapIndex >= 0 && static_cast<size_t>(mapIndex) < mapHideStatus.size() &&
           mapHideStatus[static_cast<size_t>(mapIndex)];
}

// Copies the flags onto the shared map and game mode entries, where code without access to this
// handler can read them. Each loop stops at the shorter of flags and table, so an empty list
// leaves the entries as they were.
void MapsAndGamesHandler::ApplyToAssets() {
    NetworkGameManager* match = networkGameManager.Get();
    if (!match) return;
    for (size_t i = 0; i < gameModeDisabledStatus.size() && i < match->gamesData.size(); ++i)
        match->gamesData[i]->isDisabled = gameModeDisabledStatus[i];
    for (size_t i = 0; i < mapsDisabledStatus.size() && i < match->mapsData.size(); ++i)
        match->mapsData[i]->isDisabled = mapsDisabledStatus[i];
    // Before the panel is built there are no rows to paint; InitializeMapsAndGameModeUI paints
    // them itself at its end.
    if (isInitialized) Paint();
}

// Hidden maps count too. A map whose category no game mode has is hidden even with no disabled
// flag set, and then a joining player needs the full lists.
bool MapsAndGamesHandler::AnythingOff() const {
    auto any = [](const std::vector<bool>& v) {
        return std::any_of(v.begin(), v.end(), [](bool b) { return b; });
    };
    return any(gameModeDisabledStatus) || any(mapsDisabledStatus) || any(mapHideStatus);
}

// Addressed to the joining player alone. When nothing is off, a call without lists is enough,
// since the receiver can build the cleared lists from its own table sizes.
void MapsAndGamesHandler::OnPlayerJoined(const PlayerData& data) {
    if (AnythingOff())
        ReceiveGameAndMapStatusRpc(FlagArray{gameModeDisabledStatus}, FlagArray{mapsDisabledStatus},
                                   FlagArray{mapHideStatus}, net::RpcParams::To(data.clientId));
    else
        InitializeDefaultRpc(net::RpcParams::To(data.clientId));
}

void MapsAndGamesHandler::UpdateResetButton() {
    if (engine::Button* reset = resetAllMapsButton.Get())
        reset->gameObject().SetActive(IsServer() && AnythingOff());
}

// ---------------------------------------------------------------- switching (host)

void MapsAndGamesHandler::SwitchMapStatus(int mapIndex) {
    PlayClick();
    if (!IsServer() || mapIndex < 0 || static_cast<size_t>(mapIndex) >= mapsDisabledStatus.size()) return;
    const size_t index = static_cast<size_t>(mapIndex);
    const GameCategory category = MapCategory(index);
    // Only switching off can break the rule, so the search for another enabled map is skipped when
    // the map is being switched on. With maps 1 and 3 in one category and 3 already disabled, a
    // click on 1 is refused and nothing is sent or stored.
    if (!mapsDisabledStatus[index]) {
        bool otherEnabled = false;
        for (size_t i = 0; i < mapsDisabledStatus.size(); ++i)
            if (i != index && MapCategory(i) == category && !mapsDisabledStatus[i]) otherEnabled = true;
        if (!otherEnabled) {
            Toast::Show("At least 1 Map should be enabled for the " + GameCategoryDisplayName(category) +
                            " Game Mode!",
                        kToastSeconds);
            return;
        }
    }
    const bool disabled = !mapsDisabledStatus[index];
    // The flag is not written here but in the remote call's body, which also runs on the host. The
    // hidden flag goes along unchanged, because switching a map does not affect which categories
    // have an enabled game mode.
    UpdateIndividualMapStatusRpc(mapIndex, disabled, mapHideStatus[index]);
    UpdateResetButton();
    // Comes after the remote call because it stores the list that the call's body changes.
    Store(MapsStatusKey, mapsDisabledStatus);
}

void MapsAndGamesHandler::SwitchGameModeStatus(int gameModeIndex) {
    PlayClick();
    if (!IsServer() || gameModeIndex < 0 ||
        static_cast<size_t>(gameModeIndex) >= gameModeDisabledStatus.size())
        return;
    const size_t index = static_cast<size_t>(gameModeIndex);
    // This game mode is enabled and exactly one is, so it is the last one and has to stay on.
    if (!gameModeDisabledStatus[index] &&
        std::count(gameModeDisabledStatus.begin(), gameModeDisabledStatus.end(), false) == 1) {
        Toast::Show("At least 1 Game Mode must be enabled!", kToastSeconds);
        // The refused row's toggle is set back to on, without notifying its listeners, so that it
        // agrees with the flag that did not change.
        if (index < gameModeObjectsList.size())
            if (engine::GameObject* row = gameModeObjectsList[index].Get())
                if (engine::GameObject* toggle = Child(*row, 2))
                    if (auto* t = toggle->GetComponent<engine::Toggle>()) t->SetIsOnWithoutNotify(true);
        return;
    }
    // Unlike a map's flag, this one is changed here before anything is sent: GetMapHideStatus
    // reads it to work out the lists that go out next.
    gameModeDisabledStatus[index] = !gameModeDisabledStatus[index];
    GetMapHideStatus();
    // One game mode can hide or show a whole category, so complete map lists are sent and not one
    // entry. Disabled flags of maps that become hidden are kept and count again when the category
    // returns.
    UpdateMapsRpc(FlagArray{mapsDisabledStatus}, FlagArray{mapHideStatus});
    UpdateIndividualGameModeStatusRpc(gameModeIndex, gameModeDisabledStatus[index]);
    UpdateResetButton();
    Store(GameModesStatusKey, gameModeDisabledStatus);
}

// The guard keeps a client from starting the reset; the remote call then does the work on each
// peer, the host included.
void MapsAndGamesHandler::ResetAll() {
    if (IsServer()) ResetMapsAndGamesSettingsRpc();
}

// ---------------------------------------------------------------- remote calls

void MapsAndGamesHandler::ReceiveGameAndMapStatusRpc(const FlagArray& gameModesDisabled,
                                                     const FlagArray& mapsDisabled,
                                                     const FlagArray& mapsHidden, net::RpcParams params) {
    NET_RPC_SEND(ReceiveGameAndMapStatusRpc, gameModesDisabled, mapsDisabled, mapsHidden, params);
    if (IsServer()) return;  // the host's own record joining: its flags are the source
    // The lists are fitted to this peer's own table sizes, because flags are matched to maps and
    // game modes purely by index.
    gameModeDisabledStatus = gameModesDisabled.Fitted(GameCount());
    mapsDisabledStatus = mapsDisabled.Fitted(MapCount());
    mapHideStatus = mapsHidden.Fitted(MapCount());
    ApplyToAssets();
}

// The counterpart of ReceiveGameAndMapStatusRpc for a host with nothing switched off. The lists
// are filled and not left empty, because the single-flag updates ignore an index beyond the list.
void MapsAndGamesHandler::InitializeDefaultRpc(net::RpcParams params) {
    NET_RPC_SEND(InitializeDefaultRpc, params);
    if (IsServer()) return;
    gameModeDisabledStatus.assign(GameCount(), false);
    mapsDisabledStatus.assign(MapCount(), false);
    mapHideStatus.assign(MapCount(), false);
    ApplyToAssets();
}

void MapsAndGamesHandler::UpdateIndividualMapStatusRpc(int32_t mapIndex, bool disabled, bool hidden) {
    NET_RPC_SEND(UpdateIndividualMapStatusRpc, mapIndex, disabled, hidden);
    // Both lists are checked because both are written below; they may still be empty when the
    // update arrives.
    if (mapIndex < 0 || static_cast<size_t>(mapIndex) >= mapsDisabledStatus.size() ||
        static_cast<size_t>(mapIndex) >= mapHideStatus.size())
        return;  // no flags yet, or an index outside the table
    mapsDisabledStatus[static_cast<size_t>(mapIndex)] = disabled;
    mapHideStatus[static_cast<size_t>(mapIndex)] = hidden;
    ApplyToAssets();
}

// Replaces both map lists at once. On the host this writes back the values it has just sent.
void MapsAndGamesHandler::UpdateMapsRpc(const FlagArray& mapsDisabled, const FlagArray& mapsHidden) {
    NET_RPC_SEND(UpdateMapsRpc, mapsDisabled, mapsHidden);
    Utils::DebugLog("Received Maps list");
    mapsDisabledStatus = mapsDisabled.Fitted(MapCount());
    mapHideStatus = mapsHidden.Fitted(MapCount());
    ApplyToAssets();
}

// On the host the flag already has this value from SwitchGameModeStatus, so there the call just
// refreshes the assets and the panel. The hidden maps come separately through UpdateMapsRpc.
void MapsAndGamesHandler::UpdateIndividualGameModeStatusRpc(int32_t gameModeIndex, bool disabled) {
    NET_RPC_SEND(UpdateIndividualGameModeStatusRpc, gameModeIndex, disabled);
    if (gameModeIndex < 0 || static_cast<size_t>(gameModeIndex) >= gameModeDisabledStatus.size()) return;
    gameModeDisabledStatus[static_cast<size_t>(gameModeIndex)] = disabled;
    ApplyToAssets();
}

void MapsAndGamesHandler::ResetMapsAndGamesSettingsRpc() {
    NET_RPC_SEND(ResetMapsAndGamesSettingsRpc);
    gameModeDisabledStatus.assign(GameCount(), false);
    mapsDisabledStatus.assign(MapCount(), false);
    mapHideStatus.assign(MapCount(), false);
    ApplyToAssets();
    // Store returns at once on a client, so these two lines write preferences on the host alone.
    Store(GameModesStatusKey, gameModeDisabledStatus);
    Store(MapsStatusKey, mapsDisabledStatus);
    if (engine::Button* reset = resetAllMapsButton.Get()) reset->gameObject().SetActive(false);
}

// ---------------------------------------------------------------- panel

void MapsAndGamesHandler::InitializeMapsAndGameModeUI() {
    // A second call would add every row and click handler again. A call without a match manager
    // leaves isInitialized false, so a later one can still build the panel.
    if (isInitialized) return;
    NetworkGameManager* match = networkGameManager.Get();
    if (!match) return;
    const bool host = IsServer();
    for (size_t i = 0; i < match->mapsData.size(); ++i) {
        // Neither condition depends on the map, so a missing template or container means no map
        // rows at all, while the game mode rows are still tried.
        if (mapUITemplate.empty() || !mapsContent) break;
        engine::GameObject& row =
            app().Instantiate(mapUITemplate, {}, engine::Quaternion::identity(), &mapsContent->transform());
        if (engine::GameObject* picture = Child(row, 0))
            if (auto* image = picture->GetComponent<engine::Image>())
                image->sprite = match->mapsData[i]->MapSprite;
        if (engine::GameObject* nameHolder = Child(row, 1))
            if (engine::GameObject* name = Child(*nameHolder, 0))
                if (auto* label = name->GetComponent<engine::Text>()) label->text = match->mapsData[i]->name;
        // The row's index is captured by value and becomes the argument of the switch. A client's
        // row loses its button component, which makes the panel read-only there.
        if (auto* button = row.GetComponent<engine::Button>()) {
            if (host)
                button->onClick.Add(this, [this, i] { SwitchMapStatus(static_cast<int>(i)); });
            else
                app().Destroy(*button);
        }
        // Added in table order, with one row per entry, so that position i here is the row of map
        // i in Paint.
        mapObjectsList.emplace_back(row);
    }
    for (size_t i = 0; i < match->gamesData.size(); ++i) {
        if (gameModeUITemplate.empty() || !gameModesContent) break;
        engine::GameObject& row = app().Instantiate(gameModeUITemplate, {}, engine::Quaternion::identity(),
                                                    &gameModesContent->transform());
        if (engine::GameObject* name = Child(row, 0))
            if (auto* label = name->GetComponent<engine::Text>()) label->text = match->gamesData[i]->gameName;
        if (engine::GameObject* category = Child(row, 1))
            if (auto* label = category->GetComponent<engine::Text>())
                label->text = NetworkGameManager::GetCategoryByString(match->gamesData[i]->category);
        if (auto* button = row.GetComponent<engine::Button>()) {
            if (host)
                button->onClick.Add(this, [this, i] { SwitchGameModeStatus(static_cast<int>(i)); });
            else
                app().Destroy(*button);
        }
        gameModeObjectsList.emplace_back(row);
    }
    // The host already holds current hidden flags from OnNetworkSpawn and its switches. A client
    // works them out from whatever game mode flags it has, which also covers a panel opened before
    // the host's lists arrive.
    if (host) {
        if (engine::Button* reset = resetAllMapsButton.Get())
            reset->onClick.Add(this, [this] { ResetAll(); });
        UpdateResetButton();
    } else {
        GetMapHideStatus();
    }
    // Lists that are still empty become all enabled, because Paint goes no further than the flags
    // and would leave the rows as the template made them. Received lists are not touched.
    if (gameModeDisabledStatus.empty()) gameModeDisabledStatus.assign(GameCount(), false);
    if (mapsDisabledStatus.empty()) mapsDisabledStatus.assign(MapCount(), false);
    if (mapHideStatus.empty()) mapHideStatus.assign(MapCount(), false);
    // From now on ApplyToAssets repaints the rows whenever a remote call changes the flags.
    isInitialized = true;
    Paint();
    OpenMapsContent();
    if (engine::Button* tab = mapContentButton.Get()) tab->onClick.Add(this, [this] { OpenMapsContent(); });
    if (engine::Button* tab = gameModeContentButton.Get())
        tab->onClick.Add(this, [this] { OpenGameModesContent(); });
}

// Brings the existing rows in line with the flags and can be repeated at will. Disabled and hidden
// look different: a disabled map keeps its row under an overlay, a hidden one loses the whole row.
void MapsAndGamesHandler::Paint() {
    for (size_t i = 0; i < mapObjectsList.size() && i < mapsDisabledStatus.size(); ++i) {
        engine::GameObject* row = mapObjectsList[i].Get();
        if (!row) continue;
        if (engine::GameObject* overlay = Child(*row, 2)) overlay->SetActive(mapsDisabledStatus[i]);
        // A row without a hidden flag is shown, matching GetMapHidStatus.
        row->SetActive(i >= mapHideStatus.size() || !mapHideStatus[i]);
    }
    for (size_t i = 0; i < gameModeObjectsList.size() && i < gameModeDisabledStatus.size(); ++i) {
        engine::GameObject* row = gameModeObjectsList[i].Get();
        if (!row) continue;
        // The toggle shows enabled, the reverse of the flag. It is set without notification so
        // that painting does not look like a click.
        if (engine::GameObject* toggle = Child(*row, 2))
            if (auto* t = toggle->GetComponent<engine::Toggle>())
                t->SetIsOnWithoutNotify(!gameModeDisabledStatus[i]);
    }
}

void MapsAndGamesHandler::OpenMapsContent() {
    OpenContent(mapsContent, gameModesContent, mapContentButton, gameModeContentButton);
}

void MapsAndGamesHandler::OpenGameModesContent() {
    OpenContent(gameModesContent, mapsContent, gameModeContentButton, mapContentButton);
}

void MapsAndGamesHandler::OpenContent(const engine::Ref<engine::GameObject>& shown,
                                      const engine::Ref<engine::GameObject>& hidden,
                                      const engine::Ref<engine::Button>& shownTab,
                                      const engine::Ref<engine::Button>& otherTab) {
    // The scroll view is pointed at the content being opened; otherwise it would go on scrolling
    // the one hidden below.
    if (engine::ScrollRect* scroll = scrollView.Get(); scroll && shown)
        scroll->content = engine::Ref<engine::RectTransform>(shown->GetComponent<engine::RectTransform>());
    if (engine::GameObject* content = shown.Get()) content->SetActive(true);
    if (engine::GameObject* content = hidden.Get()) content->SetActive(false);
    // The open tab's button cannot be pressed again, and the other becomes pressable, so one of
    // the two is always available.
    if (engine::Button* tab = shownTab.Get()) tab->interactable = false;
    if (engine::Button* tab = otherTab.Get()) tab->interactable = true;
}
