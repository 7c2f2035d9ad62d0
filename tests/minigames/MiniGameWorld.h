#pragma once

// A host and its clients with the match, player and mini-game content over the in-memory network on
// the stepped clock, each with a character in the lobby. Peer 0 hosts.

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "content/Content.h"
#include "engine/ui/Text.h"
#include "game/match/Game.h"
#include "game/match/MapManager.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerDataHandler.h"
#include "game/minigames/items/Item.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkObject.h"
#include "tests/match/MatchWorld.h"

namespace minigametest {

using matchtest::In;
using matchtest::MatchWorld;

class MiniGameWorld {
public:
    // `extraContent` registers a test's own templates and scenes on every peer.
    explicit MiniGameWorld(size_t clients, bool withCharacters = true,
                           std::function<void(engine::App&)> extraContent = {}) {
        world.moreContent = [extraContent](engine::App& app) {
            content::RegisterMinigamesContent(app);
            if (extraContent) extraContent(app);
        };
        world.AddPeer("host");
        for (size_t i = 1; i <= clients; ++i) world.AddPeer("c" + std::to_string(i));
        world.StartSession(clients, static_cast<int>(clients) + 1);
        if (withCharacters)
            for (size_t i = 0; i <= clients; ++i) Spawn(i);
    }

    engine::App& host() { return world.host(); }
    engine::App& peer(size_t i) { return world.peer(i); }
    size_t size() const { return world.peers.size(); }
    uint64_t id(size_t i) { return MatchWorld::ClientId(peer(i)); }
    static PlayerDataHandler& Roster(engine::App& app) { return *MatchWorld::Roster(app); }

    void Step() { world.Step(); }
    void StepFor(float seconds) { world.StepFor(seconds); }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1500) {
        return world.StepUntil(done, maxFrames);
    }

    // The host spawns peer i's character; steps until every peer has its copy.
    void Spawn(size_t i) {
        const uint64_t owner = id(i);
        In(host(), [&] {
            (void)NetworkGameManager::Instance()->SpawnClient(owner, engine::Vector3(float(i) * 2, 0.1f, 0),
                                                              engine::Quaternion::identity(), true, false);
        });
        StepUntil([&] {
            for (size_t p = 0; p < size(); ++p)
                if (!Character(p, i)) return false;
            return true;
        });
        Step();
    }

    // Peer p's copy of peer i's character.
    PlayerManager* Character(size_t p, size_t i) {
        const uint64_t owner = id(i);
        return In(peer(p), [&]() -> PlayerManager* {
            net::NetworkObject* object = Roster(peer(p)).GetPlayerObject(owner);
            return object ? object->GetComponent<PlayerManager>() : nullptr;
        });
    }

    // What peer p's roster says peer i holds.
    Item* Held(size_t p, size_t i) {
        const uint64_t owner = id(i);
        return In(peer(p), [&] { return Roster(peer(p)).GetPlayerHoldingItem(owner); });
    }

    // Peer i leaves the session (the host drops it).
    void Leave(size_t i) {
        const uint64_t owner = id(i);
        In(host(), [&] { MatchWorld::Net(host())->DisconnectClient(owner, "left"); });
    }

    // ---- rounds ----

    // Peer p's copy of the round handler, while the map has one.
    template <class Handler>
    Handler* HandlerOn(size_t p) {
        return In(peer(p), [&] { return peer(p).FindObjectOfType<Handler>(); });
    }

    // The host picks `gameName`, loads `mapName` for everyone and steps until the round has begun
    // there; `tune` sets the handler's values on the host before it starts (shorter rounds).
    template <class Handler>
    Handler* StartRound(const std::string& gameName, const std::string& mapName,
                        const std::function<void(Handler&)>& tune = {}) {
        In(host(), [&] {
            NetworkGameManager* manager = NetworkGameManager::Instance().Get();
            auto& games = manager->gamesData;
            auto it = std::find_if(games.begin(), games.end(),
                                   [&](const auto& g) { return g->gameName == gameName; });
            EXPECT_NE(it, games.end()) << gameName;
            manager->choosenGameModeIndex = static_cast<int>(it - games.begin());
            manager->currentRoundNumber.SetValue(1);
            manager->LoadScene(mapName);
        });
        if (!StepUntil([&] { return HandlerOn<Handler>(0) != nullptr; }, 3000)) return nullptr;
        Handler* handler = HandlerOn<Handler>(0);
        if (tune) tune(*handler);
        if (!StepUntil([&] { return handler->isGameStarted; }, 3000)) return nullptr;
        return handler;
    }

    // Steps until the host's handler has ended the round (at most `seconds`).
    template <class Handler>
    bool StepUntilEnded(float seconds) {
        return StepUntil(
            [&] {
                Handler* h = HandlerOn<Handler>(0);
                return !h || h->isMatchEnded;
            },
            static_cast<int>(seconds / MatchWorld::kFrame));
    }

    // Steps until every peer has left `mapName`; true when they all reached the same next scene.
    bool StepUntilSessionMovesOn(const std::string& mapName, std::string* next = nullptr) {
        const bool moved = StepUntil(
            [&] {
                for (engine::App* app : world.peers)
                    if (MatchWorld::Scene(*app) == mapName) return false;
                return true;
            },
            1500);
        if (next) *next = MatchWorld::Scene(host());
        return moved;
    }

    // The banner peer p shows, or "" when none.
    std::string Banner(size_t p) {
        return In(peer(p), [&]() -> std::string {
            MapManager* map = MapManager::Instance().Get();
            return map && map->isShowingEndWindow && map->endWindowText ? map->endWindowText->text
                                                                        : std::string();
        });
    }

    int Alive() { return Roster(host()).GetAlivePlayerCount(); }
    // Ids of the alive players holding an item of `type`, on the host.
    std::set<uint64_t> Holders(Item::ItemType type) {
        std::set<uint64_t> holders;
        PlayerDataHandler& roster = Roster(host());
        for (uint64_t clientId : roster.GetAlivePlayerIdsList())
            if (Item* item = roster.GetPlayerHoldingItem(clientId); item && item->itemType == type)
                holders.insert(clientId);
        return holders;
    }
    // The peer whose player is `clientId`.
    size_t PeerOf(uint64_t clientId) {
        for (size_t p = 0; p < size(); ++p)
            if (id(p) == clientId) return p;
        return 0;
    }
    bool IsOut(size_t i) {
        PlayerDataHandler& roster = Roster(host());
        return !roster.isPlayerDataExists(id(i)) || roster.GetPlayerData(id(i)).isEliminated;
    }

    MatchWorld world;
};

}  // namespace minigametest
