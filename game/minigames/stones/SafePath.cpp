/*
 * Builds the flags in one flat array by a random walk down the rows, adding noise to a row once
 * its path tile is set.
 */
#include "game/minigames/stones/SafePath.h"

#include "engine/Random.h"

std::vector<bool> DrawSafePath(int rows, int cols, float noise, engine::Random& random) {
    if (rows <= 0 || cols <= 0) return {};
    std::vector<bool> safe(static_cast<size_t>(rows) * static_cast<size_t>(cols), false);
    auto at = [&](int row, int col) { return safe[static_cast<size_t>(row) * cols + col]; };
    auto addNoise = [&](int row) {
        for (int col = 0; col < cols; ++col)
            if (!at(row, col) && random.Range(0.0f, 1.0f) < noise) at(row, col) = true;
    };
    int col = random.Range(0, cols);
    at(0, col) = true;
    addNoise(0);
    for (int row = 1; row < rows; ++row) {
        int candidates[3];
        int count = 0;
        if (col > 0) candidates[count++] = col - 1;
        if (col < cols - 1) candidates[count++] = col + 1;
        candidates[count++] = col;
        col = candidates[random.Range(0, count)];
        // Marks the tile above the new one too, so a sideways move never leaves a purely diagonal
        // step: going from column 2 to 3 makes both safe in the upper row.
        at(row - 1, col) = true;
        at(row, col) = true;
        addNoise(row);
    }
    return safe;
}
