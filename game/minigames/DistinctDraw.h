#pragma once

#include <cstdint>
#include <vector>

namespace engine {
class Random;
}

// Draws `count` distinct entries of `ids`: each a uniform position in the list, drawn again when
// that position was already chosen. Never asks for more positions than there are ids, so a count
// above the list's length draws every id once instead of looping for ever.
std::vector<uint64_t> DrawDistinct(const std::vector<uint64_t>& ids, int count, engine::Random& random);
