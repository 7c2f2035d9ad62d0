#pragma once

// The accounts area's part of "Menu": the catalogue, the wallet, the customise panel with its four
// lists, the lobby-map list and the advertising placements.

namespace engine {
class App;
}

namespace content {

struct MenuScene;

// Templates of the shop rows (registered once per App).
void RegisterShopTemplates(engine::App& app);
void AddMenuEconomy(engine::App& app, MenuScene& scene);

// Row template names.
inline constexpr const char* kColorRowTemplate = "ColorRow";
inline constexpr const char* kOutfitRowTemplate = "OutfitPatternRow";
inline constexpr const char* kLobbyMapRowTemplate = "LobbyMapRow";

}  // namespace content
