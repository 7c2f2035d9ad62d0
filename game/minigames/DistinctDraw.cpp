/*
 * Draws random positions until enough different ones are chosen, then maps them to ids.
 */
#include "game/minigames/DistinctDraw.h"

#include <algorithm>

#include "engine/Random.h"

std::vector<uint64_t> DrawDistinct(const std::vector<uint64_t>& ids, int count, engine::Random& random) {
    const int size = static_cast<int>(ids.size());
    // A negative count or an empty list gives 0, so the loop never asks for a random position.
    const int wanted = std::clamp(count, 0, size);
    std::vector<int> positions;
    positions.reserve(static_cast<size_t>(wanted));
    while (static_cast<int>(positions.size()) < wanted) {
        const int position = random.Range(0, size);
        // Positions are compared, not ids: a list 7, 7, 9 can yield 7 twice.
        if (std::find(positions.begin(), positions.end(), position) == positions.end())
            positions.push_back(position);
    }
    std::vector<uint64_t> drawn;
    drawn.reserve(positions.size());
    for (int position : positions) drawn.push_back(ids[static_cast<size_t>(position)]);
    return drawn;
}
