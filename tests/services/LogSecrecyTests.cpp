/*
 * Runs a whole online session, from sign-up through relay and lobby to a join, and then searches
 * the captured log lines for every secret it handled. Captures must be in place before the first
 * sign-in, and the secrets are gathered at the end, once the services have issued them. Failed
 * calls are included on purpose, since error messages are a likely place for input to be repeated.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "services/backend/SessionFile.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using servicestest::Client;
using servicestest::ServicesWorld;

std::string Hex(const std::vector<uint8_t>& bytes) {
    // sodium_bin2hex writes two digits for each byte and a closing zero, hence the extra
    // character, which is removed afterwards. Three bytes need a buffer of 7 and give a string of
    // 6.
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    return hex;
}

SERVICES_BACKEND_SUITE(LogSecrecyTests);

TEST_P(LogSecrecyTests, NoPasswordTokenCodeOrKeyReachesTheLog) {
    ServicesWorld world(GetParam());
    Client& host = world.Add("host");
    Client& guest = world.Add("guest");
    engine::LogCapture hostLog(host.app.log());
    engine::LogCapture guestLog(guest.app.log());
    // A services server logs its failed requests: those lines keep the secrets too.
    std::optional<engine::LogCapture> serverLog;
    // The pointer is null for a back end without a server log; the capture then stays empty and
    // the server checks below are skipped.
    if (engine::Log* log = world.stores->ServerLog()) serverLog.emplace(*log);
    const std::string password = "hunter2-very-secret";

    host.Await(host.auth().SignUpWithUsernamePassword("hostuser", password));
    host.auth().SignOut(false);
    // A failed sign-in, then the successful one.
    host.Fail<services::AuthenticationException>(
        host.auth().SignInWithUsernamePassword("hostuser", password + "x"));
    host.Await(host.auth().SignInWithUsernamePassword("hostuser", password));
    guest.Await(guest.auth().SignInAnonymously());

    services::Allocation allocation = host.Await(host.services.Relay().CreateAllocation(4));
    std::string joinCode = host.Await(host.services.Relay().GetJoinCode(allocation.allocationId));
    services::CreateLobbyOptions options;
    options.data["Join Code Key"] = {services::DataVisibility::Member, joinCode};
    services::Lobby lobby = host.Await(host.lobby().CreateLobby("Secret keeping", 4, options));
    services::Lobby joined = guest.Await(guest.lobby().JoinLobbyByCode(lobby.lobbyCode));
    services::JoinAllocation relayJoin =
        guest.Await(guest.services.Relay().JoinAllocationByCode(joined.data.at("Join Code Key").value));
    {
        // A failure nobody looks at is logged by the engine, with the service's message.
        std::string wrongCode = lobby.lobbyCode.substr(0, 5) + (lobby.lobbyCode.back() == 'Z' ? 'Y' : 'Z');
        // The last character is swapped for Z, or for Y if it was Z already, so the code always
        // differs from the real one. Result is never called, so the task leaves this block with
        // its failure unobserved, which produces the log line checked below.
        auto dropped = guest.lobby().JoinLobbyByCode(wrongCode);
        servicestest::WaitFor(guest.app, dropped);
    }
    guest.auth().SignOut(true);

    // The host is still signed in here, so its session file has a value to read. The allocation
    // key is searched for both as hex and as raw bytes, since a log line could hold either form.
    std::vector<std::string> secrets = {password,
                                        *services::backend::SessionFile(world.DataDir("host")).Read(),
                                        lobby.lobbyCode,
                                        joinCode,
                                        Hex(allocation.key),
                                        Hex(relayJoin.key),
                                        std::string(allocation.key.begin(), allocation.key.end())};
    std::vector<engine::LogCapture::Entry> lines = hostLog.Entries();
    for (const auto& entry : guestLog.Entries()) lines.push_back(entry);
    if (serverLog) {
        EXPECT_FALSE(serverLog->Entries().empty());  // the refused sign-in and join were logged
        for (const auto& entry : serverLog->Entries()) lines.push_back(entry);
    }
    // These checks guard the search that follows: with empty captures it would pass without
    // proving anything.
    EXPECT_TRUE(hostLog.Contains("Signed in player"));  // the log is not just empty
    EXPECT_TRUE(guestLog.Contains(engine::LogLevel::Error, "Unobserved"));
    for (const auto& line : lines)
        for (const auto& secret : secrets) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

}  // namespace
