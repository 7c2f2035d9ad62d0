#pragma once

#include <string>

#include "tests/match/MatchWorld.h"

namespace matchmakingtest {

// The peer's roster as one line: each record's client id and name, in client-id order.
inline std::string RosterLine(engine::App& app) {
    PlayerDataHandler* roster = matchtest::MatchWorld::Roster(app);
    std::string line;
    if (!roster) return line;
    for (uint64_t id : roster->GetAllPlayerIdsList()) {
        if (!line.empty()) line += ',';
        line += std::to_string(id) + ':' + std::string(roster->GetPlayerData(id).playerName.view());
    }
    return line;
}

}  // namespace matchmakingtest
