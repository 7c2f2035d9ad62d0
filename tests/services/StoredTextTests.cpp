/*
 * Checks that malformed text is refused, and valid text beyond ASCII accepted, wherever a player
 * can hand text to the services. Entries() lists those places as small calls that each return an
 * error code, and CodeOf turns a task's outcome into that code. The test feeds every entry the
 * same texts, so a new place to check needs only a new entry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/Exceptions.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using servicestest::Client;
using servicestest::ServicesWorld;
using namespace std::string_literals;

// Where the services take a text from a player: each entry hands `text` to one call and answers the
// error code it failed with, or 0 when it succeeded; `refusal` is the code for a malformed text.
struct TextEntry {
    const char* where;
    int refusal;
    // The lobby id serves the entries that change an existing lobby; the others ignore it.
    std::function<int(Client&, const std::string& lobbyId, const std::string& text)> call;
};

// Waits for the task and reduces it to a number. An exception of a type other than E is not caught
// here and fails the test, so a refusal must have the right type as well as the right code.
template <class E, class T>
int CodeOf(Client& c, const engine::Task<T>& task) {
    servicestest::WaitFor(c.app, task);
    try {
        task.Result();
    } catch (const E& e) {
        return e.errorCode();
    }
    return 0;
}

// Lets one helper put the text under test in either place: as the key with a plain value, or as
// the value with a plain key.
services::CreateLobbyOptions WithData(const std::string& key, const std::string& value) {
    services::CreateLobbyOptions options;
    options.data[key] = {services::DataVisibility::Public, value};
    return options;
}

std::vector<TextEntry> Entries() {
    using services::LobbyServiceException;
    // The services report through different exception types, so their codes are held as plain ints
    // to fit one table.
    constexpr int badName = int(services::AuthenticationErrorCode::InvalidParameters);
    constexpr int badLobbyText = int(services::LobbyExceptionReason::BadRequest);
    constexpr int badCloudValue = int(services::CloudSaveErrorCode::InvalidArgument);
    return {
        {"player name", badName,
         [](Client& c, const std::string&, const std::string& text) {
             return CodeOf<services::AuthenticationException>(c, c.auth().UpdatePlayerName(text));
         }},
        {"lobby name", badLobbyText,
         [](Client& c, const std::string&, const std::string& text) {
             return CodeOf<LobbyServiceException>(c, c.lobby().CreateLobby(text, 4));
         }},
        {"lobby data key", badLobbyText,
         [](Client& c, const std::string&, const std::string& text) {
             return CodeOf<LobbyServiceException>(c, c.lobby().CreateLobby("Room", 4, WithData(text, "v")));
         }},
        {"lobby data value", badLobbyText,
         [](Client& c, const std::string&, const std::string& text) {
             return CodeOf<LobbyServiceException>(c, c.lobby().CreateLobby("Room", 4, WithData("k", text)));
         }},
        {"lobby data update", badLobbyText,
         [](Client& c, const std::string& lobbyId, const std::string& text) {
             services::UpdateLobbyOptions update;
             update.data["k"] = {services::DataVisibility::Member, text};
             return CodeOf<LobbyServiceException>(c, c.lobby().UpdateLobby(lobbyId, update));
         }},
        {"lobby player connection info", badLobbyText,
         [](Client& c, const std::string& lobbyId, const std::string& text) {
             // Only the field under test is set, so a refusal can be traced to it. The next entry
             // does the same with the allocation id.
             return CodeOf<LobbyServiceException>(
                 c, c.lobby().UpdatePlayer(lobbyId, c.auth().PlayerId(), {.connectionInfo = text}));
         }},
        {"lobby player allocation id", badLobbyText,
         [](Client& c, const std::string& lobbyId, const std::string& text) {
             return CodeOf<LobbyServiceException>(
                 c, c.lobby().UpdatePlayer(lobbyId, c.auth().PlayerId(), {.allocationId = text}));
         }},
        {"cloud value", badCloudValue,
         [](Client& c, const std::string&, const std::string& text) {
             return CodeOf<services::CloudSaveException>(c,
                                                         c.services.CloudSave().Save({{"user_data", text}}));
         }},
    };
}

SERVICES_BACKEND_SUITE(StoredTextTests);

TEST_P(StoredTextTests, InvalidUtf8AndNulAreRefusedWhereTheServicesTakeText) {
    ServicesWorld world(GetParam());
    Client& c = world.AddGuest("player");
    // The client creates this lobby itself, so it may update both the lobby and its own player in
    // it.
    const std::string lobbyId = c.Await(c.lobby().CreateLobby("Mine", 4)).id;
    // The s suffix on the first text keeps all three of its characters. Without it the string
    // would end at the NUL and become "a", which is valid. The other texts hold no NUL and need no
    // suffix.
    const std::vector<std::string> malformed = {
        "a\0b"s,            // NUL
        "\xff",             // never a UTF-8 byte
        "caf\xc3",          // a sequence cut short
        "\xc0\xaf",         // overlong form of '/'
        "\xed\xa0\x80",     // a UTF-16 surrogate
        "\xf4\x90\x80\x80"  // past U+10FFFF
    };
    // Eight entries with six malformed texts make 48 refused calls. The valid text comes after
    // them in each entry, which also shows that the refusals do not block a later good call.
    for (const auto& entry : Entries()) {
        for (const auto& text : malformed)
            EXPECT_EQ(entry.call(c, lobbyId, text), entry.refusal) << entry.where << " took a malformed text";
        // Text beyond ASCII is fine.
        EXPECT_EQ(entry.call(c, lobbyId, "Zo\xc3\xab \xf0\x9f\x8e\x89"), 0) << entry.where;
    }
    // The valid text holds a two-byte and a four-byte sequence. Reading it back shows that it is
    // stored byte for byte and not merely accepted.
    EXPECT_EQ(c.Await(c.services.CloudSave().LoadAll()).at("user_data"), "Zo\xc3\xab \xf0\x9f\x8e\x89");
}

}  // namespace
