#pragma once

#include <vector>

namespace engine {
class Random;
}

// The safe tiles of a grid of `rows` x `cols` trap tiles, row-major (true: safe). One path runs from
// a random tile of row 0 to the last row, each row moving at most one tile left or right of the row
// before and marking both tiles it joins; after a row's path tile is marked, each other tile of the
// row is safe too when a draw in [0, 1] falls below `noise`. An empty grid gives no flags.
std::vector<bool> DrawSafePath(int rows, int cols, float noise, engine::Random& random);
