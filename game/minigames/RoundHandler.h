#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "game/app/ui/InfoSideBar.h"
#include "game/minigames/items/Item.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

class PlayerDataHandler;
struct PlayerData;

// What every game mode's round handler shares. The host spawns the handler on the map after the
// players; from the map's "the round may begin" on, the host alone decides the round: it times it
// with the scene's countdown, eliminates only through the match manager and ends the round once,
// after which the closing sequence shows "ROUND OVER" everywhere, runs a 10-second countdown and
// lets the match manager move the session on. Everything a handler subscribes to is removed when
// the handler goes, the countdown's over event included.
class RoundHandler : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(RoundHandler, NET_RPC(StartGameRpc, net::Target::ClientsAndHost, net::From::Server),
                  NET_RPC(EndGameRpc, net::Target::ClientsAndHost, net::From::Server))

    engine::Ref<PlayerDataHandler> playerDataHandler;
    bool isGameStarted = false;
    bool isMatchEnded = false;
    bool timerOver = false;  // the handler's own copy of "the countdown reached 0"
    int32_t gameDuration = 90;

    // Host: the round begins (subscribed to the map's onMatchCanStart); nothing on a client.
    virtual void StartGame() = 0;
    // Host: clear timerOver and start the scene's countdown.
    void StartTimer(int duration, bool playTimerSound = false, bool playIntenseSoundOnEnd = false,
                    bool playLast3TickSound = false);
    virtual void OnTimerOver();
    // Every peer: the local player's held item changed (item modes).
    void OnLocalPlayerHoldingItem(Item* item);

    // Host to every peer, the host included.
    void StartGameRpc();
    void EndGameRpc();

    void Start() override;
    void OnDestroy() override;

protected:
    // Subscriptions only the host makes, in the mode's order (StartGame among them).
    virtual void SubscribeHost() = 0;
    // Effects of the round's start and end on every peer, besides the flags and the banner.
    virtual void OnStartedEverywhere() {}
    virtual void OnEndedEverywhere() {}
    // Just before the match manager moves the session on.
    virtual void BeforeGameEnd() {}

    // The held-item hint of an item mode: holding `type` shows `text` in the side bar.
    void ShowHintFor(Item::ItemType type, InfoSideBar::SIDEBAR_TYPE sideBarType, std::string text,
                     float duration);

    // Adds `fn` to `owner`'s `event`; removed when this handler goes (or by Untrack).
    template <class Owner, class... Args>
    engine::SubscriptionId Track(Owner& owner, engine::Event<Args...> Owner::*event,
                                 std::function<void(Args...)> fn) {
        const engine::SubscriptionId id = (owner.*event).Add(this, std::move(fn));
        engine::Ref<Owner> target(owner);
        removers_.push_back({id, [target, event, id] {
                                 if (Owner* o = target.Get()) (o->*event).Remove(id);
                             }});
        return id;
    }
    void Untrack(engine::SubscriptionId id);
    // The roster handlers of the tag modes, subscribed in their order (a departure with an item, a
    // death, a departure), then StartGame.
    void SubscribeTagRoster(std::function<void(Item*)> leftHoldingItem,
                            std::function<void(const PlayerData&)> died,
                            std::function<void(const PlayerData&)> left);
    // Subscribes StartGame to the map's onMatchCanStart.
    void SubscribeStartGame();
    void SubscribeTimerOver();
    void UnsubscribeTimerOver();

    // The round's start on the host: marks it started, listens for the countdown's end, begins the
    // round body and tells every peer.
    void BeginRound(engine::Coroutine body);

    // The single end, first half: false when the round has ended already; otherwise marks it ended
    // and stops the handler's timed sequences.
    bool BeginEnd();
    // The single end, second half: the diagnostic, the countdown stopped everywhere, the closing
    // sequence.
    void FinishEnd();
    engine::Coroutine loadNext();
    engine::Coroutine WaitForTimerOver();

    PlayerDataHandler* Roster() const;

private:
    struct Remover {
        engine::SubscriptionId id;
        std::function<void()> remove;
    };
    std::vector<Remover> removers_;
    engine::SubscriptionId timerSubscription_ = 0;
    Item::ItemType hintType_ = Item::ItemType::NONE;
    InfoSideBar::SIDEBAR_TYPE hintSideBar_ = InfoSideBar::SIDEBAR_TYPE::WARNING;
    std::string hintText_;
    float hintDuration_ = 0;
};
