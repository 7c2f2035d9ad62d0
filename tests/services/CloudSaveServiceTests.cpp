/*
 * Checks cloud save on each back end the suite is given: a save merges key by key, a batch with a
 * bad item changes nothing, and a signed-out client is refused. Each test builds its own world
 * from the suite's parameter. Items belong to the account and not to the client object, so a
 * second client signed in to the same account reads them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "services/Exceptions.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using services::CloudSaveErrorCode;
using services::CloudSaveException;
using servicestest::Client;
using servicestest::ServicesWorld;

using Items = std::map<std::string, std::string>;

SERVICES_BACKEND_SUITE(CloudSaveServiceTests);

TEST_P(CloudSaveServiceTests, SavedItemsComeBackAndLaterSavesReplaceOnlyTheirKeys) {
    ServicesWorld world(GetParam());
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
    // Passing false must leave the account recoverable: the client added next under the same name
    // has to sign in as the same player, or its load would not match.
    c.auth().SignOut(false);
    Client& sameAccount = world.Add("player");
    sameAccount.Await(sameAccount.auth().SignInAnonymously());
    EXPECT_EQ(sameAccount.Await(sameAccount.services.CloudSave().LoadAll()), expected);
}

TEST_P(CloudSaveServiceTests, ASaveWithOneBadItemWritesNothing) {
    ServicesWorld world(GetParam());
    Client& c = world.AddGuest("player");
    c.Await(c.services.CloudSave().Save({{"currency", "100"}}));

    // The first two batches pair a valid overwrite of currency with one bad item: an illegal key,
    // then a value one byte over the limit. Had the valid half been written, the load below would
    // show 999. An empty batch is refused as well.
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

}  // namespace
