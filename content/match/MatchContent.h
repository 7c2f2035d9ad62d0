#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "content/player/PlayerContent.h"
#include "game/accounts/LobbyHandler.h"
#include "game/match/Game.h"

namespace engine {
class App;
}
namespace net {
class Transport;
}

namespace content {

// Names the match content is built with (the other scene names are Utils', the player template's
// content/player's).
inline constexpr const char* kLobbyScene = LobbyHandler::DEFAULT_LOBBY_SCENE;
inline constexpr const char* kMapScene = "Meadow";

// How each visit of "Menu" makes the session's transport. Empty: UDP (ENet) on the default port.
// Tests put an in-memory transport here.
struct SessionTransport {
    std::function<std::unique_ptr<net::Transport>(engine::App&)> make;
};
SessionTransport& SessionTransportOf(engine::App& app);

// The game-mode, map and lobby-map tables: content assets shared for the whole run of an App, so
// their run-time fields keep their values across sessions.
//
// Order rule: an index into these tables names a game mode or map everywhere (remote calls, used
// lists, the host's stored enabling flags), so every peer must hold the same order. Entries are
// appended by the content modules' register functions, which run in the fixed order of
// content/ContentModules.inc before "Menu" is first built; a module appends its entries in a fixed
// order and never removes or reorders earlier ones. A new entry goes at the end of its table, so
// the host's stored flags keep their meaning (entries beyond what was stored read as enabled).
struct MatchAssets {
    std::vector<std::shared_ptr<Game>> games;
    std::vector<std::shared_ptr<Map>> maps;
    std::vector<LobbyMap> lobbyMaps;
};
MatchAssets& MatchAssetsOf(engine::App& app);

}  // namespace content
