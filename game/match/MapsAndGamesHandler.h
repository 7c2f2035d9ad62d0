#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "game/match/FlagArray.h"
#include "game/match/GameCategory.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class Button;
class GameObject;
class ScrollRect;
class Text;
}  // namespace engine
class NetworkGameManager;
class PlayerDataHandler;
struct PlayerData;

// Lets the host switch single game modes and maps out of the next rounds' choice and shows the
// same settings, read-only, to the clients. The host keeps its disabled flags in its preferences
// for its next session, sends them to each joining player and mirrors every change to all peers.
// Two rules keep a choice possible: one game mode stays enabled, and every category that has maps
// keeps one enabled map. A map is hidden while no enabled game mode has its category.
class MapsAndGamesHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(MapsAndGamesHandler,
                  NET_RPC(ReceiveGameAndMapStatusRpc, net::Target::SpecifiedInParams, net::From::Server),
                  NET_RPC(InitializeDefaultRpc, net::Target::SpecifiedInParams, net::From::Server),
                  NET_RPC(UpdateIndividualMapStatusRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(UpdateMapsRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(UpdateIndividualGameModeStatusRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(ResetMapsAndGamesSettingsRpc, net::Target::ClientsAndHost, net::From::Server))

    static constexpr const char* GameModesStatusKey = "Server_GameModeDisabledStatus";
    static constexpr const char* MapsStatusKey = "Server_MapsDisabledStatus";

    static engine::Ref<MapsAndGamesHandler>& Instance();

    // ---- scene ----
    engine::Ref<engine::ScrollRect> scrollView;
    engine::Ref<engine::GameObject> mapsContent;
    engine::Ref<engine::GameObject> gameModesContent;
    std::string mapUITemplate;       // picture, name (first child of child 1), disabled overlay; a button
    std::string gameModeUITemplate;  // name, category, toggle (on = enabled); a button
    engine::Ref<engine::Button> mapContentButton;
    engine::Ref<engine::Button> gameModeContentButton;
    engine::Ref<engine::Button> resetAllMapsButton;
    engine::Ref<engine::Text> editPanelButtonText;
    engine::Ref<engine::GameObject> viewModeUI;

    // ---- state ----
    engine::Ref<NetworkGameManager> networkGameManager;
    engine::Ref<PlayerDataHandler> playerDataHandler;
    std::vector<engine::Ref<engine::GameObject>> mapObjectsList;
    std::vector<engine::Ref<engine::GameObject>> gameModeObjectsList;
    std::vector<bool> mapsDisabledStatus;
    std::vector<bool> gameModeDisabledStatus;
    std::vector<bool> mapHideStatus;
    bool isInitialized = false;

    bool GetMapHidStatus(int mapIndex) const;
    void InitializeMapsAndGameModeUI();
    void OpenMapsContent();
    void OpenGameModesContent();
    // Host: a click on a row.
    void SwitchMapStatus(int mapIndex);
    void SwitchGameModeStatus(int gameModeIndex);
    void ResetAll();

    // ---- remote calls ----
    void ReceiveGameAndMapStatusRpc(const FlagArray& gameModesDisabled, const FlagArray& mapsDisabled,
                                    const FlagArray& mapsHidden, net::RpcParams params);
    void InitializeDefaultRpc(net::RpcParams params);
    void UpdateIndividualMapStatusRpc(int32_t mapIndex, bool disabled, bool hidden);
    void UpdateMapsRpc(const FlagArray& mapsDisabled, const FlagArray& mapsHidden);
    void UpdateIndividualGameModeStatusRpc(int32_t gameModeIndex, bool disabled);
    void ResetMapsAndGamesSettingsRpc();

    void Awake() override;
    void OnNetworkSpawn() override;
    void OnDestroy() override;

private:
    size_t GameCount() const;
    size_t MapCount() const;
    std::vector<bool> LoadStored(const char* key, size_t size) const;
    void Store(const char* key, const std::vector<bool>& flags) const;
    void EnforceRules();
    void GetMapHideStatus();
    void OnPlayerJoined(const PlayerData& data);
    void ApplyToAssets();
    void Paint();
    void UpdateResetButton();
    // One tab: its content shown in the scroll view, the other hidden, its own button switched off.
    void OpenContent(const engine::Ref<engine::GameObject>& shown,
                     const engine::Ref<engine::GameObject>& hidden,
                     const engine::Ref<engine::Button>& shownTab,
                     const engine::Ref<engine::Button>& otherTab);
    bool AnythingOff() const;
    GameCategory MapCategory(size_t i) const;
    GameCategory GameModeCategory(size_t i) const;
};
