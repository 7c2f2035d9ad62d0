#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "tests/services/RawDatabase.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using services::CloudSaveErrorCode;
using services::CloudSaveException;
using servicestest::Client;
using servicestest::ServicesWorld;

using Items = std::map<std::string, std::string>;

TEST(CloudSaveServiceTests, SavedItemsComeBackAndLaterSavesReplaceOnlyTheirKeys) {
    ServicesWorld world;
    Client& c = world.AddGuest("player");
    EXPECT_TRUE(c.Await(c.services.CloudSave().LoadAll()).empty());

    Items first = {{"user_data", R"({"Username":"Bob"})"},
                   {"currency", R"({"Quazels":100})"},
                   {"shopItem_HairColor", R"({"HairColorsOwned":["HC#1","it's \"quoted\""]})"}};
    c.Await(c.services.CloudSave().Save(first));
    c.Await(c.services.CloudSave().Save({{"currency", R"({"Quazels":175})"}}));

    Items expected = first;
    expected["currency"] = R"({"Quazels":175})";
    EXPECT_EQ(c.Await(c.services.CloudSave().LoadAll()), expected);

    // Another player never sees them; the same account on another client does.
    Client& other = world.AddGuest("other");
    EXPECT_TRUE(other.Await(other.services.CloudSave().LoadAll()).empty());
    c.auth().SignOut(false);
    Client& sameAccount = world.Add("player");
    sameAccount.Await(sameAccount.auth().SignInAnonymously());
    EXPECT_EQ(sameAccount.Await(sameAccount.services.CloudSave().LoadAll()), expected);
}

TEST(CloudSaveServiceTests, ASaveWithOneBadItemWritesNothing) {
    ServicesWorld world;
    Client& c = world.AddGuest("player");
    c.Await(c.services.CloudSave().Save({{"currency", "100"}}));

    for (const Items& bad : {Items{{"currency", "999"}, {"bad key!", "x"}},
                             Items{{"currency", "999"},
                                   {"big", std::string(services::CloudSaveService::MaxValueBytes + 1, 'x')}},
                             Items{}}) {
        EXPECT_EQ(c.Fail<CloudSaveException>(c.services.CloudSave().Save(bad)).code(),
                  CloudSaveErrorCode::InvalidArgument);
    }
    EXPECT_EQ(c.Await(c.services.CloudSave().LoadAll()), (Items{{"currency", "100"}}));

    c.auth().SignOut(false);
    EXPECT_EQ(c.Fail<CloudSaveException>(c.services.CloudSave().LoadAll()).code(),
              CloudSaveErrorCode::Unauthorized);
}

TEST(CloudSaveServiceTests, ALoadFailsAsAWholeWhenTheDatabaseCannotBeRead) {
    ServicesWorld world;
    services::ServicesOptions impatient;
    impatient.backend =
        std::make_shared<services::embedded::EmbeddedBackend>(world.backend->databasePath(), 50);
    Client& c = world.Add("player", impatient);
    c.Await(c.auth().SignInAnonymously());
    c.Await(c.services.CloudSave().Save({{"currency", "100"}}));

    // Another process holds the write lock for longer than the busy timeout: no partial answer.
    servicestest::RawDatabase blocker(world.backend->databasePath());
    ASSERT_EQ(blocker.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    engine::LogCapture capture(c.app.log());
    auto e = c.Fail<CloudSaveException>(c.services.CloudSave().LoadAll());
    EXPECT_EQ(e.code(), CloudSaveErrorCode::ServiceUnavailable);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "Cloud save service unavailable"));
    blocker.Exec("ROLLBACK");

    EXPECT_EQ(c.Await(c.services.CloudSave().LoadAll()), (Items{{"currency", "100"}}));
}

}  // namespace
