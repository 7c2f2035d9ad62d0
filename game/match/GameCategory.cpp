/*
 * Maps each known category to its fixed display text, and any other value to its number.
 */
#include "game/match/GameCategory.h"

std::string GameCategoryDisplayName(GameCategory category) {
    switch (category) {
        case GameCategory::SURVIVAL:
            return "SURVIVAL";
        case GameCategory::RACE:
            return "RACE";
        case GameCategory::STEPPING_STONES:
            return "STEPPING STONES";
        case GameCategory::TILE_PUZZLE:
            return "TILE PUZZLE";
        case GameCategory::JUMP_RUSH:
            return "JUMP RUSH";
        case GameCategory::FOOTBALL:
            return "FOOTBALL";
        case GameCategory::RED_LIGHT_GREEN_LIGHT:
            return "RED LIGHT GREEN LIGHT";
    }
    // Reached when the integer matches no enumerator: a category value of 7, for example, gives
    // "7" instead of an empty label.
    return std::to_string(static_cast<int32_t>(category));
}
