// Switching game modes and maps out of the choice: the two rules, hidden maps, the host's stored
// flags, what joining clients learn, and what a client's or a peer's bad input cannot change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "game/app/ui/Toast.h"
#include "game/match/FlagArray.h"
#include "game/match/Game.h"
#include "game/match/MapsAndGamesHandler.h"
#include "net/Wire.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// Game modes: 0 survival, 1 race, 2 survival. Maps: 0 "Meadow" (survival, built in), 1 race, 2
// survival. `stored` puts the host's flags in its preferences before its session begins.
struct EnablingWorld {
    MatchWorld world;
    explicit EnablingWorld(size_t clients, std::string storedGames = "", std::string storedMaps = "") {
        world.moreContent = [](engine::App& app) {
            content::MatchAssets& assets = content::MatchAssetsOf(app);
            for (GameCategory c : {GameCategory::SURVIVAL, GameCategory::RACE, GameCategory::SURVIVAL}) {
                auto game = std::make_shared<Game>();
                game->gameName = "Mode " + std::to_string(assets.games.size());
                game->category = c;
                assets.games.push_back(game);
            }
            for (auto [name, c] :
                 {std::pair{"Track", GameCategory::RACE}, std::pair{"Field", GameCategory::SURVIVAL}}) {
                auto map = std::make_shared<Map>();
                map->name = name;
                map->category = c;
                assets.maps.push_back(map);
            }
        };
        world.AddPeer("host");
        if (!storedGames.empty())
            world.host().prefs().SetString(MapsAndGamesHandler::GameModesStatusKey, storedGames);
        if (!storedMaps.empty())
            world.host().prefs().SetString(MapsAndGamesHandler::MapsStatusKey, storedMaps);
        for (size_t i = 1; i <= clients; ++i) world.AddPeer("c" + std::to_string(i));
        world.StartSession(clients);
    }
    static MapsAndGamesHandler* Handler(engine::App& app) {
        return In(app, [] { return MapsAndGamesHandler::Instance().Get(); });
    }
    static std::string Toast(engine::App& app) {
        return In(app, [] { return Toast::currentText(); });
    }
};

TEST(Enabling, TheTwoRulesRefuseTheLastModeAndACategorysLastMap) {
    EnablingWorld w(1);
    engine::App& host = w.world.host();
    MapsAndGamesHandler* h = EnablingWorld::Handler(host);
    In(host, [&] { h->SwitchMapStatus(1); });  // the only race map
    EXPECT_EQ(EnablingWorld::Toast(host), "At least 1 Map should be enabled for the RACE Game Mode!");
    EXPECT_FALSE(h->mapsDisabledStatus[1]);

    In(host, [&] {
        h->SwitchGameModeStatus(0);
        h->SwitchGameModeStatus(2);
    });
    w.world.StepFor(0.1f);
    In(host, [&] { h->SwitchGameModeStatus(1); });  // the last enabled mode
    EXPECT_EQ(EnablingWorld::Toast(host), "At least 1 Game Mode must be enabled!");
    for (engine::App* app : w.world.peers) {
        MapsAndGamesHandler* peer = EnablingWorld::Handler(*app);
        EXPECT_EQ(peer->gameModeDisabledStatus, (std::vector<bool>{true, false, true})) << app->name();
        // No enabled survival mode: both survival maps are hidden on every peer.
        EXPECT_EQ(peer->mapHideStatus, (std::vector<bool>{true, false, true})) << app->name();
        EXPECT_TRUE(MatchWorld::Manager(*app)->gamesData[0]->isDisabled) << app->name();
    }
    EXPECT_EQ(host.prefs().GetString(MapsAndGamesHandler::GameModesStatusKey),
              R"({"values":[true,false,true]})");

    In(host, [&] { h->SwitchGameModeStatus(2); });
    w.world.StepFor(0.1f);
    EXPECT_EQ(EnablingWorld::Handler(w.world.peer(1))->mapHideStatus,
              (std::vector<bool>{false, false, false}));
}

TEST(Enabling, TheStoredMapFlagsReadAsTheyWereWritten) {
    EnablingWorld w(0);
    engine::App& host = w.world.host();
    In(host, [&] { EnablingWorld::Handler(host)->SwitchMapStatus(1 + 1); });
    EXPECT_EQ(host.prefs().GetString(MapsAndGamesHandler::MapsStatusKey), R"({"values":[false,false,true]})");
}

// Stored flags are fitted to the table and mended where they break a rule, then stored again.
TEST(Enabling, StoredFlagsAreFittedToTheTableAndMendedAfterLoading) {
    struct Case {
        const char* games;
        const char* maps;
        std::vector<bool> gameFlags;
        std::vector<bool> mapFlags;
    };
    const std::vector<Case> cases = {
        {R"({"values":[false,true]})",
         R"({"values":[true,false,false,true,true]})",
         {false, true, false},
         {true, false, false}},  // short and long arrays
        {R"({"values":[true,true,true]})", "", {false, false, false}, {false, false, false}},  // no mode left
        {"", R"({"values":[true,true,true]})", {false, false, false}, {false, false, false}},  // no map left
        {"not json", R"({"other":1})", {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        EnablingWorld w(0, c.games, c.maps);
        MapsAndGamesHandler* h = EnablingWorld::Handler(w.world.host());
        EXPECT_EQ(h->gameModeDisabledStatus, c.gameFlags) << c.games;
        EXPECT_EQ(h->mapsDisabledStatus, c.mapFlags) << c.maps;
        EXPECT_EQ(MatchWorld::Manager(w.world.host())->mapsData[0]->isDisabled, c.mapFlags[0]) << c.maps;
    }
    EnablingWorld mended(0, R"({"values":[true,true,true]})");
    EXPECT_EQ(mended.world.host().prefs().GetString(MapsAndGamesHandler::GameModesStatusKey),
              R"({"values":[false,false,false]})");
}

TEST(Enabling, JoinersLearnTheFlagsAndAClientCannotResetTheHosts) {
    EnablingWorld w(2, R"({"values":[false,true,false]})");
    for (size_t i = 1; i <= 2; ++i) {
        MapsAndGamesHandler* peer = EnablingWorld::Handler(w.world.peer(i));
        EXPECT_EQ(peer->gameModeDisabledStatus, (std::vector<bool>{false, true, false})) << i;
        EXPECT_EQ(peer->mapHideStatus, (std::vector<bool>{false, true, false})) << i;  // the race map
        EXPECT_TRUE(MatchWorld::Manager(w.world.peer(i))->mapsData.at(1)) << i;
    }
    // A client's reset call is refused on the host: its flags and stored keys stay.
    In(w.world.peer(1), [&] { EnablingWorld::Handler(w.world.peer(1))->ResetMapsAndGamesSettingsRpc(); });
    w.world.StepFor(0.2f);
    EXPECT_EQ(EnablingWorld::Handler(w.world.host())->gameModeDisabledStatus,
              (std::vector<bool>{false, true, false}));
    EXPECT_EQ(w.world.host().prefs().GetString(MapsAndGamesHandler::GameModesStatusKey),
              R"({"values":[false,true,false]})");
    // A client's switch does nothing either.
    In(w.world.peer(2), [&] { EnablingWorld::Handler(w.world.peer(2))->SwitchGameModeStatus(0); });
    w.world.StepFor(0.2f);
    EXPECT_FALSE(EnablingWorld::Handler(w.world.host())->gameModeDisabledStatus[0]);
}

TEST(Enabling, FlagArraysFromTheNetworkAreBoundedAndFitted) {
    FlagArray sent{std::vector<bool>{true, false, true, true}};
    std::vector<uint8_t> bytes;
    net::Writer writer(bytes);
    sent.NetSerialize(writer);
    FlagArray read;
    net::Reader reader(bytes);
    ASSERT_TRUE(read.NetDeserialize(reader));
    EXPECT_EQ(read.Fitted(2), (std::vector<bool>{true, false}));
    EXPECT_EQ(read.Fitted(6), (std::vector<bool>{true, false, true, true, false, false}));
    EXPECT_EQ(FlagArray{}.Fitted(2), (std::vector<bool>{false, false}));

    // A count of a million flags followed by two bytes is refused, not allocated.
    std::vector<uint8_t> forged;
    net::Writer w(forged);
    w.WriteBool(true);
    w.WriteVarUInt(1000000);
    w.WriteBool(true);
    w.WriteBool(true);
    net::Reader r(forged);
    FlagArray bad;
    EXPECT_FALSE(bad.NetDeserialize(r));
}

}  // namespace
