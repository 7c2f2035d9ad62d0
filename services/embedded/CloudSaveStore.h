#pragma once

#include <map>
#include <string>

#include "services/backend/ServicesBackend.h"

namespace services::embedded {

class Database;

// Per-player key-to-text items of the embedded back end. A player's items are reached only with
// that player's session. Synchronous and thread-safe; each call is one transaction, so a load sees
// a whole set and a save writes all of its items or none. Throws CloudSaveException, and
// DatabaseError when the database fails.
class CloudSaveStore : public backend::CloudSaveOperations {
public:
    explicit CloudSaveStore(Database& db) : db_(db) {}

    std::map<std::string, std::string> LoadAll(const std::string& token) override;
    void Save(const std::string& token, const std::map<std::string, std::string>& items, double now) override;

private:
    Database& db_;
};

}  // namespace services::embedded
