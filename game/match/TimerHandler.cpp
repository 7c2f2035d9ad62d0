/*
 * Runs a countdown that peers work out from the shared server clock instead of receiving its
 * ticks. The host stamps a start time and sends it with the duration; StartTimerLocal then starts
 * a coroutine that recomputes the remaining time each frame, updates the labels, plays sounds and
 * raises events. StopLoops numbers the runs through timerRun_, and code that raises events
 * compares that number afterwards, because a handler may restart or interrupt the countdown.
 * OnTimerOver closes a run that reached its end.
 */
#include "game/match/TimerHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Text.h"
#include "game/app/Registration.h"
#include "game/match/CountdownMath.h"
#include "net/NetworkManager.h"

engine::Ref<TimerHandler>& TimerHandler::Instance() {
    return engine::App::Current().Instance<TimerHandler>();
}

void TimerHandler::Awake() {
    if (!RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) return;
    // Captured before any ramp changes the source, so each countdown can return to this pitch.
    if (engine::AudioSource* source = audioSource.Get()) originalPitch = source->pitch;
}

double TimerHandler::ServerTime() const {
    net::NetworkManager* manager = GetNetworkManager();
    // Without a network manager the clock reads 0.
    return manager ? manager->ServerTime() : 0.0;
}

void TimerHandler::StartTimer(int timeDuration, bool playTimerSound, bool playIntenseSoundOnEnd,
                              bool playLast3TickSound) {
    // A second start is refused while a countdown runs; it has to finish or be interrupted first.
    if (!IsHost() || isTimerStarted) return;
    const int32_t startTime = CountdownMath::StampStartTime(ServerTime());
    // Raised before the call goes out, so a repeated StartTimer is refused at once.
    isTimerStarted = true;
    StartTimerRpc(startTime, timeDuration, playTimerSound, playIntenseSoundOnEnd, playLast3TickSound);
}

void TimerHandler::InterruptTimer() {
    if (!IsHost() || !isTimerStarted) return;
    isTimerStarted = false;
    InterrupTimerRpc();
}

// Doesn't check isTimerStarted, because it serves players joining a countdown already under way.
// The start is stamped now, so timeDuration must be the time left, not the full length: 12 seconds
// before the end of a 30-second countdown, pass 12.
void TimerHandler::StartTimerForSpecifiedPlayer(int timeDuration, net::RpcParams params) {
    if (!IsHost()) return;
    const int32_t startTime = CountdownMath::StampStartTime(ServerTime());
    isTimerStarted = true;
    StartTimerForSpecifiedPlayersRpc(startTime, timeDuration, std::move(params));
}

void TimerHandler::StartTimerRpc(int32_t startTime, int32_t timeDuration, bool playTimerSound,
                                 bool playIntenseSoundOnEnd, bool playLast3TickSound) {
    NET_RPC_SEND(StartTimerRpc, startTime, timeDuration, playTimerSound, playIntenseSoundOnEnd,
                 playLast3TickSound);
    StartTimerLocal(startTime, static_cast<float>(timeDuration), playTimerSound, playIntenseSoundOnEnd,
                    playLast3TickSound);
}

void TimerHandler::StartTimerForSpecifiedPlayersRpc(int32_t startTime, int32_t timeDuration,
                                                    net::RpcParams params) {
    NET_RPC_SEND(StartTimerForSpecifiedPlayersRpc, startTime, timeDuration, params);
    // A late joiner's copy of a running countdown stays silent.
    StartTimerLocal(startTime, static_cast<float>(timeDuration), false, false, false);
}

void TimerHandler::InterrupTimerRpc() {
    NET_RPC_SEND(InterrupTimerRpc);
    // Stopped first, so no loop writes remainingTime or the pitch after the reset below.
    StopLoops();
    isTimerStarted = false;
    remainingTime = 0;
    if (engine::AudioSource* source = audioSource.Get()) source->Stop();
    ShowPanel(false);
}

void TimerHandler::StopLoops() {
    // Stopping the handles is not enough: a loop still in its first step has no stored handle, and
    // notices the new number at its next check instead.
    ++timerRun_;
    if (timerRoutine_) StopCoroutine(timerRoutine_);
    if (pitchRoutine_) StopCoroutine(pitchRoutine_);
    timerRoutine_ = {};
    pitchRoutine_ = {};
}

void TimerHandler::ShowPanel(bool show) {
    if (engine::GameObject* panel = timerUI.Get()) panel->SetActive(show);
}

void TimerHandler::StartTimerLocal(int32_t startTime, float timeDuration, bool playTimerSound,
                                   bool playIntenseSoundOnEnd, bool playLast3TickSound) {
    StopLoops();  // a countdown cut off by a restart raises nothing
    if (showTimerUI) ShowPanel(true);
    // Set here as well as in the host's entry points, so a peer that only receives the call also
    // reads the countdown as running.
    isTimerStarted = true;
    timerRoutine_ = StartCoroutine(
        runTimer(startTime, timeDuration, playTimerSound, playIntenseSoundOnEnd, playLast3TickSound));
}

engine::Coroutine TimerHandler::runTimer(int32_t startTime, float timeDuration, bool playTimerSound,
                                         bool playIntenseSoundOnEnd, bool playLast3TickSound) {
    // The loop's first step runs before its handle is stored, so it checks its run instead.
    const uint64_t run = timerRun_;
    engine::AudioSource* source = audioSource.Get();
    if (playTimerSound && source) source->Play();
    // An earlier intense phase may have left the pitch raised.
    if (source) source->pitch = originalPitch;
    isIntensePlayed = false;
    onTimerStart.Raise();
    // A start handler may already have stopped or replaced this run; going on would put two loops
    // on the same labels.
    if (run != timerRun_) co_return;
    int32_t lastTick = 0;
    for (;;) {
        // Recomputed from the clock rather than reduced by frame time, so a slow frame causes no
        // drift.
        remainingTime = CountdownMath::RemainingTime(timeDuration, startTime, ServerTime());
        CountdownMath::FormatLabel(remainingTime, label_);
        for (const engine::Ref<engine::Text>& text : timerTexts)
            if (engine::Text* t = text.Get()) t->text = label_;
        if (CountdownMath::EntersIntensePhase(playIntenseSoundOnEnd, remainingTime, intenseTickFromTime,
                                              isIntensePlayed)) {
            isIntensePlayed = true;
            // Fetched again because frames have passed since the first lookup and the source may
            // be gone.
            source = audioSource.Get();
            // When the timer sound was requested it is already playing, so only its pitch changes;
            // otherwise the source starts here.
            if (!playTimerSound && source) source->Play();
            pitchRoutine_ = StartCoroutine(LerpPitch());
        }
        const float tickPitch = CountdownMath::TickPitch(playLast3TickSound, remainingTime, lastTick);
        // A pitch of 0 or less means no tick this frame.
        if (tickPitch > 0) {
            if (engine::AudioSource* tick = tickSource.Get()) {
                tick->pitch = tickPitch;
                tick->Play();
            }
        }
        onTick.Raise();
        if (run != timerRun_) co_return;
        if (CountdownMath::IsOver(remainingTime)) {
            // Cleared before the over event, so a handler that starts another countdown doesn't
            // make StopLoops stop the coroutine it is being called from.
            timerRoutine_ = {};
            OnTimerOver();
            co_return;
        }
        co_await engine::NextFrame();
    }
}

engine::Coroutine TimerHandler::LerpPitch() {
    float elapsed = 0;
    // Lasts intenseTickFromTime seconds of frame time; a value of 0 skips the loop and goes
    // straight to the target pitch.
    while (elapsed < intenseTickFromTime) {
        if (engine::AudioSource* source = audioSource.Get())
            source->pitch =
                CountdownMath::RampPitch(originalPitch, targetPitch, elapsed, intenseTickFromTime);
        elapsed += app().time().deltaTime;
        co_await engine::NextFrame();
    }
    // The loop's last write falls short of the full duration, so the exact target is set here.
    if (engine::AudioSource* source = audioSource.Get()) source->pitch = targetPitch;
    pitchRoutine_ = {};
}

void TimerHandler::OnTimerOver() {
    // The over event comes first, so a handler still reads the countdown as running.
    const uint64_t run = timerRun_;
    onTimerOver.Raise();
    if (run != timerRun_) return;  // a handler started a new countdown: leave it running
    if (engine::AudioSource* source = audioSource.Get()) source->Stop();
    // Lowered only after the handlers have run, so a handler on the host that wants a new
    // countdown through StartTimer must call InterruptTimer first.
    isTimerStarted = false;
    remainingTime = 0;
    ShowPanel(false);
}
