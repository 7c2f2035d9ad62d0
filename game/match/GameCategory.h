#pragma once

#include <cstdint>
#include <string>

// Which maps a game mode is played on (stored as a 32-bit integer).
enum class GameCategory : int32_t {
    SURVIVAL = 0,
    RACE = 1,
    STEPPING_STONES = 2,
    TILE_PUZZLE = 3,
    JUMP_RUSH = 4,
    FOOTBALL = 5,
    RED_LIGHT_GREEN_LIGHT = 6,
};

// The enumerator's name with every underscore replaced by a blank ("RED LIGHT GREEN LIGHT").
std::string GameCategoryDisplayName(GameCategory category);
