#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class Image;
class Text;
}  // namespace engine
class MapIntroHandler;
class NetworkGameManager;
class SpawnRange;
class View;

// One per map scene. It takes a freshly loaded map to the start of its round: the host waits for
// every peer's load, spawns the alive players and the game mode's round handler, lets its intro
// finish, waits for the spawns, ends the intro everywhere and runs the pre-round countdown; one
// second after the countdown the round begins (onMatchCanStart, host only) or, with too few players
// left, the round is taken back and the session moves on. It also shows the map's end banners and
// holds the per-map settings the character reads.
class MapManager : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(MapManager, NET_RPC(WaitForPlayersRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(OnMapIntroEndRpc, net::Target::ClientsAndHost, net::From::Server))

    static constexpr const char* END_WINDOW_SUBTITLE_SIZE_TAG = "45";

    static engine::Ref<MapManager>& Instance();

    bool dontSpawnPlayers = false;
    engine::Ref<SpawnRange> spawnRange;
    bool makePlayerImmune = false;
    bool overridePlayerSprintSpeed = false;
    float overrideWalkSpeedAddon = 1;
    float overrideSprintSpeedAddon = 2;
    bool randomRotationOnSpawn = true;
    engine::Vector3 fixedRotation;  // Euler angles, degrees
    engine::Ref<View> endWindowPanel;
    engine::Ref<engine::Image> endWindow;
    engine::Ref<engine::Text> endWindowText;
    bool showEliminatedScreenOnDie = true;
    bool isShowingEndWindow = false;
    int32_t gameStartDuration = 11;
    bool playTickSoundOnLast3Seconds = false;
    engine::Event<> onMapSetupFinished;  // the intro ended on this peer (every peer)
    engine::Event<> onMatchCanStart;     // the round may begin (host only)
    engine::Ref<NetworkGameManager> networkGameManager;
    engine::Ref<MapIntroHandler> mapIntroHandler;

    // ---- per-map settings the character reads ----
    bool isPlayerImmune() const { return makePlayerImmune; }
    bool playerOverrideSpeedStatus() const { return overridePlayerSprintSpeed; }
    float getPlayerOverrideWalkSpeed() const { return overrideWalkSpeedAddon; }
    float getPlayerOverrideSprintSpeed() const { return overrideSprintSpeedAddon; }

    // ---- banners, local to the calling peer ----
    void ShowEliminatedScreen();
    void ShowQualifiedScreen();
    // `isSchedule` has no effect.
    void ShowRoundOverScreen(bool isSchedule, bool showSubtitle);
    // `schedule` has no effect.
    void ShowEndWindow(const std::string& text, engine::Color windowColor, bool forceShow, int duration,
                       bool schedule);
    void HideEndWindow();

    // ---- remote calls ----
    // 0: "Waiting for players", 1: "Waiting for host"; any other index only hides the game details.
    void WaitForPlayersRpc(int32_t index);
    void OnMapIntroEndRpc();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Coroutine HostSpawnSequence();
    engine::Coroutine HostSetupSequence();
    engine::Coroutine StartCountdownAfterAbortWait();
    engine::Coroutine QueuedBanner(std::string text, engine::Color windowColor, int duration);
    engine::Coroutine OverSequence();
    void OnTimerOver();
    bool IsChosenGameSoloPlayable() const;
    void ReportPresence();

    std::optional<engine::SubscriptionId> overSubscription_;  // on the scene's TimerHandler
};
