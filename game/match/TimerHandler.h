#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "net/NetworkBehaviour.h"

namespace engine {
class AudioSource;
class GameObject;
class Text;
}  // namespace engine

// The session's shared countdown. Only the host starts and stops it: it stamps the start in whole
// seconds of the shared server clock and sends the stamp with the duration; every peer then counts
// down from its own view of that clock, shows "MM:SS", plays the countdown sounds and raises its own
// over event. Each scene that runs a countdown carries its own TimerHandler, so handlers a scene
// adds to onTimerOver go with that scene.
class TimerHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(TimerHandler, NET_RPC(StartTimerRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(StartTimerForSpecifiedPlayersRpc, net::Target::SpecifiedInParams,
                          net::From::Server),
                  NET_RPC(InterrupTimerRpc, net::Target::ClientsAndHost, net::From::Server))

    static engine::Ref<TimerHandler>& Instance();

    bool showTimerUI = true;
    engine::Ref<engine::GameObject> timerUI;
    std::vector<engine::Ref<engine::Text>> timerTexts;
    int32_t remainingTime = 0;
    engine::Event<> onTimerOver;
    engine::Event<> onTimerStart;
    engine::Event<> onTick;
    bool isTimerStarted = false;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::AudioSource> tickSource;
    float intenseTickFromTime = 5;
    float targetPitch = 2;
    bool isIntensePlayed = false;
    float originalPitch = 1;

    // ---- host operations (nothing elsewhere) ----
    void StartTimer(int timeDuration, bool playTimerSound, bool playIntenseSoundOnEnd,
                    bool playLast3TickSound);
    void InterruptTimer();
    void StartTimerForSpecifiedPlayer(int timeDuration, net::RpcParams params);

    // ---- remote calls ----
    void StartTimerRpc(int32_t startTime, int32_t timeDuration, bool playTimerSound,
                       bool playIntenseSoundOnEnd, bool playLast3TickSound);
    void StartTimerForSpecifiedPlayersRpc(int32_t startTime, int32_t timeDuration, net::RpcParams params);
    void InterrupTimerRpc();

    // ---- local countdown ----
    void StartTimerLocal(int32_t startTime, float timeDuration, bool playTimerSound,
                         bool playIntenseSoundOnEnd, bool playLast3TickSound);
    engine::Coroutine runTimer(int32_t startTime, float timeDuration, bool playTimerSound,
                               bool playIntenseSoundOnEnd, bool playLast3TickSound);
    engine::Coroutine LerpPitch();
    void OnTimerOver();

    void Awake() override;

private:
    double ServerTime() const;
    void StopLoops();
    void ShowPanel(bool show);

    // Moves on with every start and stop: a countdown loop whose run has moved on gives up at once,
    // also when a handler it raised started or stopped the countdown within the loop's own step.
    uint64_t timerRun_ = 0;
    engine::CoroutineHandle timerRoutine_;
    engine::CoroutineHandle pitchRoutine_;
    std::string label_;  // reused for the labels every frame
};
