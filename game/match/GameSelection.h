#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class GameObject;
class Random;
}  // namespace engine
class AutoScroll;
class MapsAndGamesHandler;
class NetworkGameManager;
class View;

// The intermission between two rounds: a strip of map pictures scrolls while the host counts the
// round and picks the next game mode and a map of its category; every peer then shows the choice,
// and six seconds later the host loads the map.
class GameSelection : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(GameSelection,
                  NET_RPC(ShowGameDetailsRpc, net::Target::SpecifiedInParams, net::From::Server))

    std::string imageObjectPrefab;  // one picture of the strip
    engine::Ref<engine::GameObject> Content;
    engine::Ref<AutoScroll> autoScroll;  // the strip's looping scroll
    engine::Ref<View> FindMapUI;
    engine::Ref<View> MapDetailUI;
    int choosenMapIndex = 0;
    int choosenGameModeIndex = 0;
    int gameAndMapNotAppearedCounterThreshold = 5;
    float waitSomeTime = 6;  // real seconds
    engine::Ref<NetworkGameManager> networkGameManager;
    engine::Ref<MapsAndGamesHandler> mapsAndGamesHandler;

    // The host's pick of the next game mode and map, recorded in the match manager.
    void ChooseRandomGameAndMap();
    static int GetWeightedRandomIndex(const std::vector<int>& candidates, const std::vector<float>& weights,
                                      engine::Random& random);

    // Indices outside the tables are ignored.
    void ShowGameDetailsRpc(int32_t mapIndex, int32_t gameModeIndex, net::RpcParams params);
    // Host: a client that finished loading this scene after the choice was shown gets it alone.
    void OnSceneLoadedForClient(uint64_t clientId);

    void Start() override;
    void OnDestroy() override;

private:
    engine::Coroutine Sequence();
    std::string NextSceneName() const;
    net::RpcParams Everyone() const;

    bool detailsSent_ = false;
    std::optional<engine::SubscriptionId> lateLoaderSubscription_;
};
