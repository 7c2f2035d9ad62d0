#pragma once

#include <string>

// The player's cloud records (each stored as the JSON text of its fields, in this order).
namespace Database {

struct UserData {
    std::string Username;
    void UpdateUsername(const std::string& name) { Username = name; }
};

struct UserStats {
    int matchesWon = 0;
    void IncreamentMatchesWon() { ++matchesWon; }
};

}  // namespace Database
