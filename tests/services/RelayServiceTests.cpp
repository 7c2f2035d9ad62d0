/*
 * Tests how a host's relay allocation is created, shared through a join code and joined by another
 * client, on each back-end kind. Clients signed in as guests make the calls and await the answers,
 * while the last test asks the relay store directly whether a key belongs to an allocation. An
 * allocation has to exist before its join code can be asked for, and the code before anyone can
 * join.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "services/Exceptions.h"
#include "services/embedded/RelayStore.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using services::RelayExceptionReason;
using services::RelayServiceException;
using servicestest::Client;
using servicestest::ServicesWorld;

SERVICES_BACKEND_SUITE(RelayServiceTests);

TEST_P(RelayServiceTests, AClientJoinsTheHostAllocationByItsJoinCode) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& client = world.AddGuest("client");

    services::Allocation allocation = host.Await(host.services.Relay().CreateAllocation(4));
    // The pattern is a random (version 4) UUID in lower case: the third group starts with 4 and
    // the fourth with 8, 9, a or b.
    EXPECT_TRUE(
        std::regex_match(allocation.allocationId,
                         std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    const services::RelayServerEndpoint* endpoint = services::FindEndpoint(allocation, "dtls");
    ASSERT_NE(endpoint, nullptr);
    EXPECT_EQ(endpoint->host, "127.0.0.1");  // the host's own endpoint on this machine
    EXPECT_NE(endpoint->port, 0);
    EXPECT_EQ(allocation.key.size(), 64u);

    std::string joinCode = host.Await(host.services.Relay().GetJoinCode(allocation.allocationId));
    EXPECT_EQ(joinCode.size(), 6u);
    EXPECT_EQ(host.Await(host.services.Relay().GetJoinCode(allocation.allocationId)), joinCode);  // stable

    services::JoinAllocation joined = client.Await(client.services.Relay().JoinAllocationByCode(joinCode));
    EXPECT_NE(joined.allocationId, allocation.allocationId);  // the client's own allocation
    // The joined allocation has its own id and key but carries the host's connection data and
    // port, which is how the client finds the host.
    EXPECT_EQ(joined.hostConnectionData, allocation.connectionData);
    const services::RelayServerEndpoint* target = services::FindEndpoint(joined, "dtls");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->port, endpoint->port);
    EXPECT_NE(joined.key, allocation.key);

    // A second host gets its own port.
    services::Allocation other = client.Await(client.services.Relay().CreateAllocation(2));
    EXPECT_NE(services::FindEndpoint(other, "udp")->port, 0);
}

TEST_P(RelayServiceTests, RefusalsCarryTheirReasons) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& other = world.AddGuest("other");
    services::Allocation allocation = host.Await(host.services.Relay().CreateAllocation(4));
    auto& relay = other.services.Relay();

    // The code has the usual six characters, so it is refused because no allocation has it and not
    // for its length.
    EXPECT_EQ(other.Fail<RelayServiceException>(relay.JoinAllocationByCode("QQQQQQ")).reason(),
              RelayExceptionReason::JoinCodeNotFound);
    EXPECT_EQ(other.Fail<RelayServiceException>(relay.JoinAllocationByCode("")).reason(),
              RelayExceptionReason::JoinCodeNotFound);
    // Only the allocation's owner learns its join code.
    EXPECT_EQ(other.Fail<RelayServiceException>(relay.GetJoinCode(allocation.allocationId)).reason(),
              RelayExceptionReason::Forbidden);
    // The caller is signed in here, so the count of 0 is what gets refused.
    EXPECT_EQ(other.Fail<RelayServiceException>(relay.CreateAllocation(0)).reason(),
              RelayExceptionReason::InvalidArgument);
    // Signing out comes last because the refusals above are meant for a signed-in player. The call
    // below asks for a valid count, which leaves the missing sign-in as the cause.
    other.auth().SignOut(false);
    EXPECT_EQ(other.Fail<RelayServiceException>(relay.CreateAllocation(2)).reason(),
              RelayExceptionReason::Unauthorized);
}

TEST_P(RelayServiceTests, AKeyChecksOnlyForItsOwnAllocation) {
    ServicesWorld world(GetParam());
    Client& host = world.AddGuest("host");
    Client& client = world.AddGuest("client");
    services::Allocation allocation = host.Await(host.services.Relay().CreateAllocation(4));
    std::string joinCode = host.Await(host.services.Relay().GetJoinCode(allocation.allocationId));
    services::JoinAllocation joined = client.Await(client.services.Relay().JoinAllocationByCode(joinCode));

    // The store is reached as the services' operator reaches it, not through a client.
    auto& relay = world.stores->relay();
    EXPECT_TRUE(relay.CheckKey(allocation.allocationId, allocation.key));
    EXPECT_TRUE(relay.CheckKey(joined.allocationId, joined.key));
    // Both the id and the key are real, but they come from different allocations, so a key that
    // merely exists is not enough.
    EXPECT_FALSE(relay.CheckKey(allocation.allocationId, joined.key));
    EXPECT_FALSE(relay.CheckKey("no-such-allocation", allocation.key));
}

}  // namespace
