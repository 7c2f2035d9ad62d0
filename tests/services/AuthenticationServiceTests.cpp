/*
 * Exercises the authentication service through test clients, from sign-in to account deletion.
 * Each test builds a world that holds the stores, a clock and the clients' data folders, and acts
 * through clients added by name. Await runs an operation that should succeed, while Fail expects
 * the named exception and hands it back for its code to be checked. Adding the same name again
 * reuses that name's folder, which is how the tests imitate a restart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "services/Exceptions.h"
#include "services/backend/SessionFile.h"
#include "services/embedded/AccountStore.h"
#include "services/embedded/SimulatedGameServices.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using services::AuthenticationErrorCode;
using services::AuthenticationException;
using servicestest::Client;
using servicestest::ServicesWorld;

SERVICES_BACKEND_SUITE(AuthenticationServiceTests);

// Add gives a client that is still signed out, whereas AddGuest gives one already signed in, which
// is why only the clients made with Add call SignInAnonymously here.
TEST_P(AuthenticationServiceTests, GuestSignInResumesTheStoredSessionAndStartsAFreshAccountWithoutOne) {
    ServicesWorld world(GetParam());
    std::string firstId;
    {
        Client& first = world.Add("player");
        EXPECT_FALSE(first.auth().SessionTokenExists());
        first.Await(first.auth().SignInAnonymously());
        ASSERT_TRUE(first.auth().IsSignedIn());
        firstId = first.auth().PlayerId();
        EXPECT_EQ(firstId.size(), 36u);
        EXPECT_TRUE(first.auth().SessionTokenExists());
        EXPECT_TRUE(first.auth().LinkedIdentities().empty());  // a guest
    }
    // The same data folder later (a restart): the stored session resumes the same account.
    Client& restarted = world.Add("player");
    restarted.Await(restarted.auth().SignInAnonymously());
    EXPECT_EQ(restarted.auth().PlayerId(), firstId);

    // Signing out with the credentials cleared: the next guest sign-in is a new account.
    restarted.auth().SignOut(true);
    // Passing true drops the stored token as well as the session. The folder is unchanged, so the
    // missing token alone makes the next guest sign-in open a new account.
    EXPECT_FALSE(restarted.auth().IsSignedIn());
    EXPECT_FALSE(restarted.auth().SessionTokenExists());
    restarted.Await(restarted.auth().SignInAnonymously());
    EXPECT_NE(restarted.auth().PlayerId(), firstId);

    // A client with its own folder never shares the account.
    Client& other = world.AddGuest("other");
    EXPECT_NE(other.auth().PlayerId(), firstId);
    EXPECT_NE(other.auth().PlayerId(), restarted.auth().PlayerId());
}

TEST_P(AuthenticationServiceTests, TheSessionTokenFileIsReadableByTheUserOnly) {
    ServicesWorld world(GetParam());
    Client& c = world.AddGuest("player");
    // A second view of the same folder, used to find the token's path and read it without going
    // through the client.
    services::backend::SessionFile file(world.DataDir("player"));
    struct stat info {};
    ASSERT_EQ(::stat(file.path().c_str(), &info), 0);
    // The mask 0777 strips the file type bits that st_mode also carries, leaving the permissions:
    // 0600 is read and write for the owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(file.Read().has_value());
    c.auth().SignOut(false);  // a plain sign-out keeps the session for the next start
    EXPECT_TRUE(c.auth().SessionTokenExists());

    // A copy that others could read is made private again when it is next read.
    ASSERT_EQ(::chmod(file.path().c_str(), 0644), 0);
    // This call is what repairs the file, because checking for a token reads it. The stat must
    // therefore come after it: the mode goes from 0644 to 0600 in between.
    EXPECT_TRUE(c.auth().SessionTokenExists());
    ASSERT_EQ(::stat(file.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Game code awaits the services from engine coroutines.
engine::Task<void> SignInThenNote(services::AuthenticationService& auth, std::vector<std::string>& seen,
                                  std::thread::id& resumedOn) {
    // The lines after this run only once the sign-in has finished, so the thread noted next is the
    // one that resumed the coroutine.
    co_await auth.SignInAnonymously();
    resumedOn = std::this_thread::get_id();
    seen.push_back("resumed");
}

// One list collects notes from both event handlers and from the awaiting coroutine, so its final
// content proves their order as well as their number.
TEST_P(AuthenticationServiceTests, SignInEventsAndAwaitersRunOnTheMainThread) {
    ServicesWorld world(GetParam());
    Client& c = world.Add("player");
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> seen;
    std::thread::id raisedOn, resumedOn;
    // Reading IsSignedIn inside the handler shows that the state changes before the event is
    // raised: the bool prints as 1 in signedIn and as 0 in signedOut.
    c.auth().signedIn.Add([&] {
        raisedOn = std::this_thread::get_id();
        seen.push_back("in " + std::to_string(c.auth().IsSignedIn()));
    });
    c.auth().signedOut.Add([&] { seen.push_back("out " + std::to_string(c.auth().IsSignedIn())); });

    engine::Task<void> flow;
    {
        engine::App::Scope scope(c.app);
        flow = SignInThenNote(c.auth(), seen, resumedOn);
    }
    // Were the flow already done here, the sign-in would have completed inside the call and the
    // thread checks below would prove nothing about coming back from a worker.
    EXPECT_FALSE(flow.IsDone());  // the work runs on a worker thread
    c.Await(flow);
    EXPECT_EQ(raisedOn, mainThread);
    EXPECT_EQ(resumedOn, mainThread);
    c.auth().SignOut(false);
    c.auth().SignOut(false);  // already signed out: no second event
    // The signedIn handlers run before the awaiter resumes, and the second SignOut adds nothing,
    // so there are exactly three notes.
    EXPECT_EQ(seen, (std::vector<std::string>{"in 1", "resumed", "out 0"}));
}

TEST_P(AuthenticationServiceTests, UsernamePasswordRegistrationSignInAndTheirRefusals) {
    ServicesWorld world(GetParam());
    Client& alice = world.Add("alice");
    alice.Await(alice.auth().SignUpWithUsernamePassword("Alice.Tester", "correct horse"));
    std::string aliceId = alice.auth().PlayerId();
    ASSERT_FALSE(aliceId.empty());
    // The account was registered as "Alice.Tester", but the identity is kept in lower case. That
    // form is what lets other spellings of the name match later.
    EXPECT_EQ(
        alice.auth().LinkedIdentities(),
        (std::vector<services::LinkedIdentity>{{std::string(services::UsernameProvider), "alice.tester"}}));

    // A sign-in while signed in is refused with its own code.
    EXPECT_EQ(
        alice.Fail<AuthenticationException>(alice.auth().SignInWithUsernamePassword("alice.tester", "x"))
            .code(),
        AuthenticationErrorCode::AlreadySignedIn);
    alice.auth().SignOut(true);

    Client& device = world.Add("device");
    struct Case {
        std::string username, password;
        AuthenticationErrorCode code;
    };
    // A wrong password for a name that exists and a name nobody registered give the same code, so
    // the answer does not tell a caller which usernames are taken.
    for (const Case& c : std::vector<Case>{
             {"alice.tester", "wrong password", AuthenticationErrorCode::InvalidCredentials},
             {"nobody", "correct horse", AuthenticationErrorCode::InvalidCredentials},
             {"a", "correct horse", AuthenticationErrorCode::InvalidCredentials},
         }) {
        auto e = device.Fail<AuthenticationException>(
            device.auth().SignInWithUsernamePassword(c.username, c.password));
        EXPECT_EQ(e.code(), c.code) << c.username;
        // A refused attempt leaves the client signed out. The next row depends on this, since a
        // signed-in client would get AlreadySignedIn instead.
        EXPECT_FALSE(device.auth().IsSignedIn());
    }
    // The first row is refused for its name although its password differs from Alice's. Each later
    // row has one bad field: a five-character password, then a name with a space, then one with
    // quotes and semicolons.
    for (const Case& c : std::vector<Case>{
             {"ALICE.tester", "another password", AuthenticationErrorCode::UsernameTaken},  // case-blind
             {"bob", "short", AuthenticationErrorCode::InvalidParameters},
             {"has space", "long enough", AuthenticationErrorCode::InvalidParameters},
             {"x';DROP TABLE accounts;--", "long enough", AuthenticationErrorCode::InvalidParameters},
         }) {
        auto e = device.Fail<AuthenticationException>(
            device.auth().SignUpWithUsernamePassword(c.username, c.password));
        EXPECT_EQ(e.code(), c.code) << c.username;
    }

    // Usernames match without regard to case; the session of a password sign-in is stored too.
    device.Await(device.auth().SignInWithUsernamePassword("ALICE.TESTER", "correct horse"));
    EXPECT_EQ(device.auth().PlayerId(), aliceId);
    // Signing in anonymously resumes whatever session the folder holds, so this client returns as
    // Alice and not as a new guest.
    Client& restarted = world.Add("device");
    restarted.Await(restarted.auth().SignInAnonymously());
    EXPECT_EQ(restarted.auth().PlayerId(), aliceId);
}

TEST_P(AuthenticationServiceTests, PlayerNamesAreGeneratedOnceAndUpdatedWithANewSuffix) {
    ServicesWorld world(GetParam());
    Client& c = world.AddGuest("player");
    // With false the call only looks the name up; an account without one yields an empty string,
    // not an error.
    EXPECT_EQ(c.Await(c.auth().GetPlayerName(false)), "");  // none yet, none asked for

    std::string generated = c.Await(c.auth().GetPlayerName(true));
    // regex_match must cover the whole string, so the name is letters, one '#' and exactly four
    // digits, with nothing before or after.
    EXPECT_TRUE(std::regex_match(generated, std::regex("[A-Za-z]+#[0-9]{4}"))) << generated;
    EXPECT_EQ(c.Await(c.auth().GetPlayerName(true)), generated);  // kept, not drawn again

    std::string updated = c.Await(c.auth().UpdatePlayerName("Bob Builder"));
    EXPECT_TRUE(std::regex_match(updated, std::regex("Bob Builder#[0-9]{4}"))) << updated;
    EXPECT_EQ(c.Await(c.auth().GetPlayerName(true)), updated);

    // The refused names are an empty one, one holding the '#' that separates name from suffix, and
    // one of 51 characters.
    for (const std::string& bad : std::vector<std::string>{"", "with#hash", std::string(51, 'n')}) {
        EXPECT_EQ(c.Fail<AuthenticationException>(c.auth().UpdatePlayerName(bad)).code(),
                  AuthenticationErrorCode::InvalidParameters);
    }
    c.auth().SignOut(false);
    // The name was read successfully just before, yet the signed-out client gets NotSignedIn and
    // not a remembered name.
    EXPECT_EQ(c.Fail<AuthenticationException>(c.auth().GetPlayerName(true)).code(),
              AuthenticationErrorCode::NotSignedIn);
}

TEST_P(AuthenticationServiceTests, LinkingKeepsTheAccountAndRefusesAnAccountLinkedElsewhere) {
    ServicesWorld world(GetParam());
    services::ServicesOptions withGames;
    // Replaces the client's game services with a simulated account "ext-42". Its access codes are
    // minted in the world's own stores, the same ones the test issues a code from directly further
    // down.
    withGames.makeGameServices = [&world](engine::App& app, auto, auto clock) {
        return std::make_unique<services::embedded::SimulatedGameServices>(
            app, services::embedded::MinterOf(world.stores), clock,
            services::embedded::SimulatedGameServicesAccount{"ext-42", "Gamer"});
    };
    Client& guest = world.Add("guest", withGames);
    guest.Await(guest.auth().SignInAnonymously());
    std::string guestId = guest.auth().PlayerId();

    auto& games = guest.services.Games();
    // Asking for a code before ManuallyAuthenticate yields an empty string and does not throw, so
    // callers have to check for it.
    EXPECT_EQ(guest.Await(games.RequestServerSideAccess(true)), "");  // not signed in to them yet
    EXPECT_EQ(guest.Await(games.ManuallyAuthenticate()), services::SignInStatus::Success);
    std::string code = guest.Await(games.RequestServerSideAccess(true));
    guest.Await(guest.auth().LinkWithGameServices(code));
    EXPECT_EQ(guest.auth().PlayerId(), guestId);
    EXPECT_EQ(
        guest.auth().LinkedIdentities(),
        (std::vector<services::LinkedIdentity>{{std::string(services::GameServicesProvider), "ext-42"}}));
    // A code is good for one use only.
    EXPECT_EQ(guest.Fail<AuthenticationException>(guest.auth().LinkWithGameServices(code)).code(),
              AuthenticationErrorCode::InvalidCredentials);

    // Signing in with that game-services account later finds the linked account.
    guest.auth().SignOut(true);
    // The inner Await runs first and fetches a fresh code, as the earlier one is spent.
    // SignOut(true) cleared the token, so only the link to "ext-42" can lead back to guestId.
    guest.Await(guest.auth().SignInWithGameServices(guest.Await(games.RequestServerSideAccess(true))));
    EXPECT_EQ(guest.auth().PlayerId(), guestId);

    // Another guest may not take over the same game-services account.
    Client& other = world.AddGuest("other");
    // The second guest has no simulated account for "ext-42", so its code is issued straight from
    // the stores. The code itself is good, which leaves the existing link as the reason for the
    // refusal.
    std::string otherCode =
        world.stores->accounts().IssueAccessCode(services::GameServicesProvider, "ext-42", world.clock.Now());
    EXPECT_EQ(other.Fail<AuthenticationException>(other.auth().LinkWithGameServices(otherCode)).code(),
              AuthenticationErrorCode::AlreadyLinked);
    EXPECT_TRUE(other.auth().LinkedIdentities().empty());
}

TEST_P(AuthenticationServiceTests, DeletingTheAccountSignsOutAndItsStoredSessionStopsWorking) {
    ServicesWorld world(GetParam());
    Client& c = world.AddGuest("player");
    std::string id = c.auth().PlayerId();
    c.Await(c.services.CloudSave().Save({{"currency", "{\"Quazels\":150}"}}));
    // Copied before the deletion, because DeleteAccount removes the file. The guest sign-in has
    // already stored a token, so the optional holds a value.
    std::string token = *services::backend::SessionFile(world.DataDir("player")).Read();
    int signedOut = 0;
    c.auth().signedOut.Add([&] { ++signedOut; });

    c.Await(c.auth().DeleteAccount());
    EXPECT_FALSE(c.auth().IsSignedIn());
    EXPECT_EQ(signedOut, 1);
    EXPECT_FALSE(c.auth().SessionTokenExists());

    // A copy of the old token (another process on this machine) is refused and then forgotten.
    Client& stale = world.Add("stale");
    // Add has not signed this client in, so the planted token is in place when SignInAnonymously
    // first looks for a session to resume.
    ASSERT_TRUE(services::backend::SessionFile(world.DataDir("stale")).Write(token));
    EXPECT_EQ(stale.Fail<AuthenticationException>(stale.auth().SignInAnonymously()).code(),
              AuthenticationErrorCode::InvalidSessionToken);
    // Dropping the refused token matters: if it stayed, every later guest sign-in from this folder
    // would present it again and fail.
    EXPECT_FALSE(stale.auth().SessionTokenExists());
    stale.Await(stale.auth().SignInAnonymously());  // so the next guest sign-in starts afresh
    EXPECT_NE(stale.auth().PlayerId(), id);
    EXPECT_TRUE(stale.Await(stale.services.CloudSave().LoadAll()).empty());
}

TEST_P(AuthenticationServiceTests, ABannedAccountCannotSignInOrUseItsSession) {
    ServicesWorld world(GetParam());
    Client& c = world.AddGuest("player");
    std::string id = c.auth().PlayerId();
    // The ban is set in the stores and the client is not told, so it still holds a session that it
    // believes is good.
    world.stores->accounts().SetBanned(id, true);

    // Its running session no longer reaches the other services...
    EXPECT_EQ(c.Fail<services::LobbyServiceException>(c.lobby().CreateLobby("Lobby", 4)).reason(),
              services::LobbyExceptionReason::Unauthorized);
    // ...and resuming it is refused with the banned code.
    c.auth().SignOut(false);
    // The sign-out above passed false, so the token is still there and this call tries to resume
    // the banned account, not to open a new one.
    EXPECT_EQ(c.Fail<AuthenticationException>(c.auth().SignInAnonymously()).code(),
              AuthenticationErrorCode::BannedUser);
    EXPECT_TRUE(c.auth().SessionTokenExists());  // banned is not invalid: the token is kept

    world.stores->accounts().SetBanned(id, false);
    // The kept token now resumes the same account. Had the ban cleared it, this sign-in would have
    // started a new guest and the player would have lost the old one.
    c.Await(c.auth().SignInAnonymously());
    EXPECT_EQ(c.auth().PlayerId(), id);
}

TEST_P(AuthenticationServiceTests, ASecondSignInWhileOneIsRunningIsRefused) {
    ServicesWorld world(GetParam());
    Client& c = world.Add("player");
    // Not awaited yet, so this sign-in is still under way when the second call is made on the same
    // client.
    auto first = c.auth().SignInAnonymously();
    auto second = c.auth().SignInAnonymously();
    EXPECT_EQ(c.Fail<AuthenticationException>(second).code(), AuthenticationErrorCode::SignInInProgress);
    // The refusal belongs to the second operation alone; the first carries on and signs the client
    // in.
    c.Await(first);
    EXPECT_TRUE(c.auth().IsSignedIn());
}

}  // namespace
