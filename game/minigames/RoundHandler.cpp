/*
 * Drives a round on the host and mirrors its start and end to the peers. Start makes the
 * subscriptions; a mode then calls BeginRound, and its body paces itself with StartTimer and
 * WaitForTimerOver, which meet in the timerOver flag. BeginEnd followed by FinishEnd closes the
 * round and starts loadNext. The subscriptions are kept as removers, which OnDestroy runs.
 */
#include "game/minigames/RoundHandler.h"

#include <utility>

#include "game/app/Utils.h"
#include "game/match/MapManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/TimerHandler.h"

void RoundHandler::Start() {
    playerDataHandler = PlayerDataHandler::Instance();
    // ShowHintFor must have been called before this point, for instance in the mode's constructor;
    // otherwise the type is still NONE and no hint is subscribed.
    if (hintType_ != Item::ItemType::NONE)
        if (PlayerDataHandler* roster = Roster())
            Track(*roster, &PlayerDataHandler::onLocalPlayerHoldingItemChanged,
                  std::function<void(Item*)>([this](Item* item) { OnLocalPlayerHoldingItem(item); }));
    if (IsServer()) SubscribeHost();
}

void RoundHandler::OnDestroy() {
    // Each remover checks that its event's owner still exists, so the order in which objects are
    // destroyed does not matter here.
    for (Remover& remover : removers_) remover.remove();
    removers_.clear();
}

PlayerDataHandler* RoundHandler::Roster() const {
    return playerDataHandler.Get();
}

void RoundHandler::Untrack(engine::SubscriptionId id) {
    for (auto it = removers_.begin(); it != removers_.end(); ++it) {
        if (it->id != id) continue;
        it->remove();
        // Erasing invalidates the iterator, so the loop must not continue after it.
        removers_.erase(it);
        return;
    }
}

void RoundHandler::SubscribeTagRoster(std::function<void(Item*)> leftHoldingItem,
                                      std::function<void(const PlayerData&)> died,
                                      std::function<void(const PlayerData&)> left) {
    if (PlayerDataHandler* roster = Roster()) {
        Track(*roster, &PlayerDataHandler::OnPlayerLeftHoldingItem, std::move(leftHoldingItem));
        Track(*roster, &PlayerDataHandler::onPlayerDied, std::move(died));
        Track(*roster, &PlayerDataHandler::onPlayerDataRemoved, std::move(left));
    }
    SubscribeStartGame();
}

void RoundHandler::SubscribeStartGame() {
    if (MapManager* map = MapManager::Instance().Get())
        Track(*map, &MapManager::onMatchCanStart, std::function<void()>([this] { StartGame(); }));
}

void RoundHandler::SubscribeTimerOver() {
    // An id of 0 stands for no subscription. Without this check a second call would make
    // OnTimerOver run twice per countdown.
    if (timerSubscription_) return;
    if (TimerHandler* timer = TimerHandler::Instance().Get())
        timerSubscription_ =
            Track(*timer, &TimerHandler::onTimerOver, std::function<void()>([this] { OnTimerOver(); }));
}

void RoundHandler::UnsubscribeTimerOver() {
    if (!timerSubscription_) return;
    Untrack(timerSubscription_);
    // Back to 0, so that a later SubscribeTimerOver subscribes again.
    timerSubscription_ = 0;
}

void RoundHandler::StartTimer(int duration, bool playTimerSound, bool playIntenseSoundOnEnd,
                              bool playLast3TickSound) {
    // Cleared before the countdown starts; a flag left over from the previous countdown would let
    // the next WaitForTimerOver finish at once.
    timerOver = false;
    if (TimerHandler* timer = TimerHandler::Instance().Get())
        timer->StartTimer(duration, playTimerSound, playIntenseSoundOnEnd, playLast3TickSound);
}

void RoundHandler::OnTimerOver() {
    timerOver = true;
}

engine::Coroutine RoundHandler::WaitForTimerOver() {
    co_await engine::WaitUntil([this] { return timerOver; });
}

void RoundHandler::StartGameRpc() {
    NET_RPC_SEND(StartGameRpc);
    isGameStarted = true;
    OnStartedEverywhere();
}

void RoundHandler::EndGameRpc() {
    NET_RPC_SEND(EndGameRpc);
    isMatchEnded = true;
    OnEndedEverywhere();
    if (MapManager* map = MapManager::Instance().Get()) map->ShowRoundOverScreen(true, true);
}

// The flags are set before the body starts, since the body may end the round in its first step and
// a later reset would undo the mark BeginEnd made.
void RoundHandler::BeginRound(engine::Coroutine body) {
    isGameStarted = true;
    isMatchEnded = false;
    SubscribeTimerOver();
    StartCoroutine(std::move(body));
    StartGameRpc();
}

bool RoundHandler::BeginEnd() {
    if (isMatchEnded) return false;
    isMatchEnded = true;
    // Has to happen before FinishEnd starts loadNext, which would otherwise be stopped with the
    // rest.
    StopAllCoroutines();
    return true;
}

void RoundHandler::FinishEnd() {
    Utils::DebugLog("Match ended");
    if (TimerHandler* timer = TimerHandler::Instance().Get()) timer->InterruptTimer();
    StartCoroutine(loadNext());
}

// Takes about 12 seconds: 1 before the end is announced, 1 after it, then the 10-second countdown.
// It relies on the timer subscription from BeginRound still being in place, because OnTimerOver
// sets the flag it waits for.
engine::Coroutine RoundHandler::loadNext() {
    co_await engine::WaitForSecondsRealtime(1);
    EndGameRpc();
    co_await engine::WaitForSecondsRealtime(1);
    StartTimer(10);
    co_await engine::WaitUntil([this] { return timerOver; });
    BeforeGameEnd();
    if (NetworkGameManager* manager = NetworkGameManager::Instance().Get()) manager->OnGameEnd();
}

void RoundHandler::ShowHintFor(Item::ItemType type, InfoSideBar::SIDEBAR_TYPE sideBarType, std::string text,
                               float duration) {
    // Only stores the hint; OnLocalPlayerHoldingItem reads it when the held item changes.
    hintType_ = type;
    hintSideBar_ = sideBarType;
    hintText_ = std::move(text);
    hintDuration_ = duration;
}

void RoundHandler::OnLocalPlayerHoldingItem(Item* item) {
    InfoSideBar* sideBar = InfoSideBar::Instance().Get();
    if (!sideBar) return;
    // Null means the local player holds nothing now. An item of another type takes neither branch
    // and leaves the side bar as it is.
    if (!item) {
        if (sideBar->isSideBarActive()) sideBar->HideSideBar();
        return;
    }
    if (item->itemType == hintType_) sideBar->ShowSideBar(hintSideBar_, hintText_, hintDuration_);
}
