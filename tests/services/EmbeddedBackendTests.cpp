#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "tests/services/RawDatabase.h"
#include "tests/services/ServicesTestWorld.h"

// The embedded back end's own behaviour: what its database file holds, and a file another process
// has locked.

namespace {

using servicestest::Client;
using servicestest::ServicesWorld;

// Every byte of the database's files (the -wal and -shm files too), as a reader of them sees it.
std::string DatabaseFileBytes(const std::string& path) {
    std::string bytes;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::ifstream in(path + suffix, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

TEST(EmbeddedBackendTests, ACloudLoadFailsAsAWholeWhenTheDatabaseCannotBeRead) {
    ServicesWorld world;
    services::ServicesOptions impatient;
    impatient.backend =
        std::make_shared<services::embedded::EmbeddedBackend>(world.embedded().databasePath(), 50);
    Client& c = world.Add("player", impatient);
    c.Await(c.auth().SignInAnonymously());
    c.Await(c.services.CloudSave().Save({{"currency", "100"}}));

    // Another process holds the write lock for longer than the busy timeout: no partial answer.
    servicestest::RawDatabase blocker(world.embedded().databasePath());
    ASSERT_EQ(blocker.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    engine::LogCapture capture(c.app.log());
    auto e = c.Fail<services::CloudSaveException>(c.services.CloudSave().LoadAll());
    EXPECT_EQ(e.code(), services::CloudSaveErrorCode::ServiceUnavailable);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "Cloud save service unavailable"));
    blocker.Exec("ROLLBACK");

    EXPECT_EQ(c.Await(c.services.CloudSave().LoadAll()),
              (std::map<std::string, std::string>{{"currency", "100"}}));
}

TEST(EmbeddedBackendTests, TheDatabaseFileHoldsNoRelayKey) {
    ServicesWorld world;
    Client& host = world.AddGuest("host");
    Client& client = world.AddGuest("client");
    services::Allocation allocation = host.Await(host.services.Relay().CreateAllocation(4));
    std::string joinCode = host.Await(host.services.Relay().GetJoinCode(allocation.allocationId));
    services::JoinAllocation joined = client.Await(client.services.Relay().JoinAllocationByCode(joinCode));

    const std::string files = DatabaseFileBytes(world.embedded().databasePath());
    ASSERT_FALSE(files.empty());
    for (const auto* key : {&allocation.key, &joined.key})
        EXPECT_EQ(files.find(std::string(key->begin(), key->end())), std::string::npos);
}

}  // namespace
