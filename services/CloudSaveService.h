#pragma once

#include <map>
#include <string>

#include "engine/Task.h"

namespace services {

// The cloud save service: the signed-in player's key-to-text items. Main thread only; results
// resume there. Failures throw CloudSaveException. Keys are 1 to 255 characters of letters,
// digits, '_' and '-'.
class CloudSaveService {
public:
    static constexpr size_t MaxItemsPerSave = 20;
    static constexpr size_t MaxValueBytes = 256 * 1024;

    virtual ~CloudSaveService() = default;

    // Every item of the player: the whole set, or a failure as a whole.
    virtual engine::Task<std::map<std::string, std::string>> LoadAll() = 0;
    // Writes every given item in one transaction: all of them or none.
    virtual engine::Task<void> Save(const std::map<std::string, std::string>& items) = 0;
};

}  // namespace services
