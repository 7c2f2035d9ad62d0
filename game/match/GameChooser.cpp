/*
 * Picks a game mode, then a map of that mode's category, and records both picks. Each choice tries
 * the overdue entries first, then the enabled ones not yet used, then wider fallbacks, and draws
 * from the resulting candidates by weight. History is passed by value but holds references, so
 * clearing or erasing inside the two choosers changes the caller's lists. Choose updates counters
 * and lists after both picks, so the picks see the state left by the previous selection.
 */
#include "game/match/GameChooser.h"

#include <algorithm>

#include "engine/Random.h"

namespace {

// Builds weights parallel to the candidates: weights[k] belongs to the table entry at
// candidates[k]. The returned value is a table index, not a position in the candidate list.
template <class Asset>
int PickByWeight(const std::vector<std::shared_ptr<Asset>>& table, const std::vector<int>& candidates,
                 engine::Random& random) {
    std::vector<float> weights;
    weights.reserve(candidates.size());
    for (int i : candidates) weights.push_back(static_cast<float>(table[static_cast<size_t>(i)]->weight));
    return GameChooser::GetWeightedRandomIndex(candidates, weights, random);
}

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

int GameChooser::GetWeightedRandomIndex(const std::vector<int>& candidates, const std::vector<float>& weights,
                                        engine::Random& random) {
    if (candidates.empty()) return -1;
    float total = 0;
    for (float w : weights) total += w;
    const float r = random.Range(0.0f, total);
    float running = 0;
    // With candidates {3, 7} weighing 10 and 30, r is drawn up to 40; r = 25 passes the first sum
    // of 10 and falls below 40, giving 7.
    for (size_t i = 0; i < candidates.size() && i < weights.size(); ++i) {
        running += weights[i];
        if (r < running) return candidates[i];
    }
    // Reached when r equals the total, or when all weights are 0, since the comparison above is
    // strict.
    return candidates.front();
}

int GameChooser::ChooseGameMode(Tables tables, History history, int threshold, engine::Random& random) {
    const auto& games = tables.games;
    std::vector<int> candidates;
    for (int i = 0; i < static_cast<int>(games.size()); ++i)
        if (!games[size_t(i)]->isDisabled && games[size_t(i)]->notChosenCounter >= threshold)
            candidates.push_back(i);
    // Overdue modes win outright: neither the used list nor the last mode is consulted, so a mode
    // already played in this match can return.
    if (!candidates.empty()) return PickByWeight(games, candidates, random);

    auto ordinary = [&] {
        candidates.clear();
        for (int i = 0; i < static_cast<int>(games.size()); ++i)
            if (!games[size_t(i)]->isDisabled && !Contains(history.usedGameModeIndexes, i))
                candidates.push_back(i);
    };
    ordinary();
    // The last mode is dropped only while another candidate remains, so this step cannot empty the
    // list.
    if (history.lastGameModeIndex != -1 && candidates.size() >= 2 &&
        Contains(candidates, history.lastGameModeIndex)) {
        candidates.erase(std::find(candidates.begin(), candidates.end(), history.lastGameModeIndex));
        history.lastGameModeIndex = -1;
    }
    if (candidates.empty()) {
        // Every enabled mode has been used, so the list starts afresh and all enabled modes become
        // candidates again.
        history.usedGameModeIndexes.clear();
        ordinary();
    }
    if (candidates.empty())  // no game mode enabled at all
        for (int i = 0; i < static_cast<int>(games.size()); ++i) candidates.push_back(i);
    return PickByWeight(games, candidates, random);
}

int GameChooser::ChooseMap(Tables tables, History history, GameCategory category, int threshold,
                           engine::Random& random) {
    const auto& maps = tables.maps;
    std::vector<int> candidates;
    for (int i = 0; i < static_cast<int>(maps.size()); ++i) {
        const Map& map = *maps[size_t(i)];
        if (map.category == category && !map.isDisabled && map.notChosenCounter >= threshold)
            candidates.push_back(i);
    }
    // An overdue map may already be on the used list; Choose then appends it again, which is why
    // that list can hold duplicates.
    if (!candidates.empty()) return PickByWeight(maps, candidates, random);

    auto ordinary = [&] {
        candidates.clear();
        for (int i = 0; i < static_cast<int>(maps.size()); ++i) {
            const Map& map = *maps[size_t(i)];
            if (map.category == category && !map.isDisabled && !Contains(history.usedMapIndexes, i))
                candidates.push_back(i);
        }
    };
    ordinary();
    // Each pass takes one use of every map of the category off the list, so the loop ends once the
    // list holds none of them.
    for (;;) {
        if (!candidates.empty()) break;
        bool removed = false;
        for (int i = 0; i < static_cast<int>(maps.size()); ++i) {
            if (maps[size_t(i)]->category != category) continue;
            // Only the first occurrence is erased. With maps 2 and 5 in the category and a used
            // list of {2, 2, 5}, one pass leaves {2}, so 5 becomes available while 2, played
            // twice, stays out.
            auto it = std::find(history.usedMapIndexes.begin(), history.usedMapIndexes.end(), i);
            if (it != history.usedMapIndexes.end()) {
                history.usedMapIndexes.erase(it);
                removed = true;
            }
        }
        ordinary();
        // Nothing left to erase means another pass would change nothing, as when every map of the
        // category is disabled.
        if (!removed) break;
    }
    if (candidates.empty())  // no enabled map of the category: any of its maps, else any map
        for (int i = 0; i < static_cast<int>(maps.size()); ++i)
            if (maps[size_t(i)]->category == category) candidates.push_back(i);
    if (candidates.empty())
        for (int i = 0; i < static_cast<int>(maps.size()); ++i) candidates.push_back(i);
    return PickByWeight(maps, candidates, random);
}

GameChooser::Choice GameChooser::Choose(Tables tables, History history, int currentRoundNumber, int threshold,
                                        engine::Random& random) {
    // From round 2 on the last mode is forgotten before the pick; the used list alone then keeps
    // modes from repeating.
    if (currentRoundNumber >= 2) history.lastGameModeIndex = -1;
    Choice choice;
    choice.gameModeIndex = ChooseGameMode(tables, history, threshold, random);
    // Relies on a non-empty mode table; an empty one would give -1 as the index.
    const GameCategory category = tables.games[size_t(choice.gameModeIndex)]->category;
    choice.mapIndex = ChooseMap(tables, history, category, threshold, random);
    for (int i = 0; i < static_cast<int>(tables.games.size()); ++i) {
        Game& game = *tables.games[size_t(i)];
        // Disabled entries are held at 0, so a mode that is enabled later does not count as
        // overdue from the time it was off.
        game.notChosenCounter =
            (i == choice.gameModeIndex || game.isDisabled) ? 0 : game.notChosenCounter + 1;
    }
    for (int i = 0; i < static_cast<int>(tables.maps.size()); ++i) {
        Map& map = *tables.maps[size_t(i)];
        map.notChosenCounter = (i == choice.mapIndex || map.isDisabled) ? 0 : map.notChosenCounter + 1;
    }
    history.lastGameModeIndex = choice.gameModeIndex;
    history.usedMapIndexes.push_back(choice.mapIndex);
    history.usedGameModeIndexes.push_back(choice.gameModeIndex);
    return choice;
}
