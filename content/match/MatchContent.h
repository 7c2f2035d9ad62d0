#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "content/player/PlayerContent.h"
#include "game/accounts/LobbyHandler.h"

namespace engine {
class App;
}
namespace net {
class Transport;
}
struct Game;
struct Map;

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

// The game-mode and map tables: content assets shared for the whole run of an App, so their
// run-time fields keep their values across sessions.
struct MatchAssets {
    std::vector<std::shared_ptr<Game>> games;
    std::vector<std::shared_ptr<Map>> maps;
};
MatchAssets& MatchAssetsOf(engine::App& app);

}  // namespace content
