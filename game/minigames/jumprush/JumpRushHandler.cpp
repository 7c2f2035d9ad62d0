/*
 * Runs a round in which the host turns a bar while players try to stay alive. Two coroutines run
 * side by side: one waits for the round timer, the other takes a speed from the spin schedule each
 * frame. Deaths and departures lead to the same EndGame as the time-out, and BeginEnd decides
 * whether that end goes ahead. The bar then slows down from the last speed the spin stored.
 */
#include "game/minigames/jumprush/JumpRushHandler.h"

#include "engine/App.h"
#include "engine/audio/AudioSource.h"
#include "game/match/PlayerDataHandler.h"
#include "game/minigames/jumprush/SpinSchedule.h"
#include "game/player/Hazards.h"

JumpRushHandler::JumpRushHandler() {
    gameDuration = 90;
}

void JumpRushHandler::SubscribeHost() {
    SubscribeStartGame();
    PlayerDataHandler* roster = Roster();
    if (!roster) return;
    Track(*roster, &PlayerDataHandler::onPlayerDied,
          std::function<void(const PlayerData&)>([this](const PlayerData& data) { OnPlayerDied(data); }));
    // The last alive players may also leave instead of dying: the round must end then too.
    Track(*roster, &PlayerDataHandler::onPlayerDataRemoved,
          std::function<void(const PlayerData&)>([this](const PlayerData&) { EndIfNobodyAlive(); }));
}

void JumpRushHandler::StartGame() {
    if (!IsServer()) return;
    BeginRound(RunGame());
}

// Hazard and sounds are switched on here and off in OnEndedEverywhere, so a change to one hook
// usually needs its counterpart in the other.
void JumpRushHandler::OnStartedEverywhere() {
    if (KnockoutOnCollision* hazard = knockOutScript.Get()) hazard->SetEnabled(true);
    for (const engine::Ref<engine::AudioSource>& source : rotateObjectAudioSources)
        if (engine::AudioSource* s = source.Get()) s->Play();
}

void JumpRushHandler::OnEndedEverywhere() {
    if (KnockoutOnCollision* hazard = knockOutScript.Get()) hazard->SetEnabled(false);
    for (const engine::Ref<engine::AudioSource>& source : rotateObjectAudioSources)
        if (engine::AudioSource* s = source.Get()) s->Stop();
}

engine::Coroutine JumpRushHandler::RunGame() {
    // Started without waiting for it, so the bar turns while the timer below runs.
    StartCoroutine(InitiateSpin());
    PlayerDataHandler* roster = Roster();
    // With nobody alive no later death could end the round, so the timer is skipped and the round
    // ends at once.
    if (roster && roster->GetAlivePlayerCount() > 0) {
        StartTimer(gameDuration);
        co_await WaitForTimerOver();
    }
    EndGame();
}

void JumpRushHandler::Turn(float speed, float dt) {
    if (engine::Transform* bar = rotateObjectTransform.Get()) bar->Rotate(engine::Vector3(0, speed * dt, 0));
}

engine::Coroutine JumpRushHandler::InitiateSpin() {
    SpinSchedule schedule(startRotationSpeed, middleRotationSpeed, maxRotationSpeed, gameDuration);
    for (;;) {
        const float dt = app().time().deltaTime;
        float speed = 0;
        if (!schedule.Step(dt, speed)) co_return;
        // Stored each frame because the slow-down starts from it, whichever phase the round ended
        // in.
        lastSpeed = speed;
        Turn(speed, dt);
        co_await engine::NextFrame();
    }
}

engine::Coroutine JumpRushHandler::stopSpin() {
    // The speed is taken before the time is advanced, so the first frame still turns at the full
    // last speed. From 80 degrees per second, the bar is at 40 after one second.
    for (float t = 0; t < kSlowDownSeconds;) {
        const float dt = app().time().deltaTime;
        Turn(SlowDownSpeed(lastSpeed, t), dt);
        t += dt;
        co_await engine::NextFrame();
    }
}

void JumpRushHandler::EndGame() {
    // The timer and the last death can both lead here; a refused BeginEnd leaves before a second
    // slow-down or finish.
    if (!BeginEnd()) return;
    StartCoroutine(stopSpin());
    FinishEnd();
}

void JumpRushHandler::OnPlayerDied(const PlayerData&) {
    EndIfNobodyAlive();
}

void JumpRushHandler::EndIfNobodyAlive() {
    PlayerDataHandler* roster = Roster();
    // Both flags are checked because players may also leave before the start or after the end,
    // when there is no round to finish.
    if (isGameStarted && !isMatchEnded && roster && roster->GetAlivePlayerCount() == 0) EndGame();
}
