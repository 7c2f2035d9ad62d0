/*
 * Exercises the lobby chat from typed text to the lines stored on the peers, along with the word
 * filter and the text helpers it relies on. Most chat tests start from one of two fixtures: a host
 * with two clients for what travels between peers, or a lone host for history and window
 * behaviour. Text enters either through the input field, as a player would send it, or by calling
 * the message RPC directly, which skips the sender's own checks. Results are read from the stored
 * message list, so expected strings include the rich-text markup. Network results need world steps
 * before they can be checked.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"
#include "game/matchmaking/ChatManager.h"
#include "game/matchmaking/ChatText.h"
#include "game/matchmaking/ProfanityFilter.h"
#include "tests/match/MatchWorld.h"
#include "tests/support/AppWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

// The lookup runs inside the given app because each peer has its own chat instance; the reference
// returned belongs to that app.
ChatManager& Chat(engine::App& app) {
    return *In(app, [] { return ChatManager::Instance().Get(); });
}

std::vector<std::string> Lines(engine::App& app) {
    std::vector<std::string> lines;
    for (const auto& line : Chat(app).messageList) lines.push_back(line.text);
    return lines;
}

// Compares whole lines, markup included, so a line that merely contains the text does not count.
bool Holds(engine::App& app, const std::string& line) {
    const std::vector<std::string> lines = Lines(app);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A host and two clients in the lobby with chat allowed.
struct ChatSession {
    ChatSession() {
        for (const char* name : {"Host", "Ann", "Bob"}) world.AddPeer(name);
        world.StartSession(2);
        // Chat is switched on per peer, since the permission is held by each app's own manager.
        for (engine::App* peer : world.peers) In(*peer, [&] { Chat(*peer).EnableChat(); });
    }
    // Takes the player's route, through the field and then the send, so the sender's blank check
    // and filter both apply.
    void Say(engine::App& app, const std::string& text) {
        In(app, [&] {
            Chat(app).messageField->SetText(text);
            Chat(app).SendMessage();
        });
    }
    MatchWorld world;
};

// A host running alone, its chat spawned.
struct HostAlone {
    HostAlone() {
        world.AddPeer("Host");
        world.StartHost();
        world.StepFor(0.2f);
    }
    MatchWorld world;
};

TEST(Chat, LinesAreFilteredAndEveryPeerSeesTheHostsNotices) {
    ChatSession session;
    MatchWorld& world = session.world;
    for (engine::App* peer : world.peers)
        EXPECT_TRUE(world.StepUntil([&] { return Holds(*peer, "Bob joined the game!"); })) << peer->name();
    // Bob, who was added last, is not asked about Ann's notice; only the host and Ann are.
    for (size_t i : {0, 1}) EXPECT_TRUE(Holds(world.peer(i), "Ann joined the game!")) << world.peer(i).name();

    session.Say(world.peer(1), "you are STUPID");
    EXPECT_EQ(Chat(world.peer(1)).messageField->text(), "") << "the field empties on send";
    // Six letters give six asterisks, and the capitals do not help the word through. The noparse
    // run makes any tags in the player's text show as plain characters.
    const std::string text = "<color=white><noparse>you are ******</noparse></color>";
    for (size_t i = 0; i < 3; ++i) {
        // Ann is peer 1, and her own copy has the name underlined; the other two see it in bold
        // only.
        const std::string prefix = i == 1 ? "<u><b>Ann:</b></u> " : "<b>Ann:</b> ";
        EXPECT_TRUE(world.StepUntil([&] { return Holds(world.peer(i), prefix + text); }))
            << world.peer(i).name();
        EXPECT_EQ(Chat(world.peer(i)).messageList.back().textObject->color, engine::Color::white());
    }
    session.Say(world.peer(2), "   ");
    // The wait gives a wrongly sent blank line time to arrive; the host's last line must still be
    // Ann's.
    world.StepFor(0.2f);
    EXPECT_EQ(Lines(world.host()).back(), "<b>Ann:</b> " + text) << "a blank line is not sent";

    // Deaths are announced only while the host's death notices are on.
    engine::App& host = world.host();
    // Bob dies before the flag is switched on and Ann after it, so only Ann's death may be
    // announced.
    In(host, [&] { MatchWorld::Manager(host)->KillPlayer(MatchWorld::ClientId(world.peer(2))); });
    In(host, [&] { Chat(host).showDeathLogs = true; });
    In(host, [&] { MatchWorld::Manager(host)->KillPlayer(MatchWorld::ClientId(world.peer(1))); });
    // Waiting for Ann's notice first gives the absence check its meaning: a notice for Bob, sent
    // earlier, would have had its chance to arrive by then.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(world.StepUntil([&] { return Holds(world.peer(i), "Ann Died!"); }))
            << world.peer(i).name();
        EXPECT_FALSE(Holds(world.peer(i), "Bob Died!")) << world.peer(i).name();
    }

    // Bob drops the connection from his side, so only the host and Ann are left to receive the
    // notice.
    In(world.peer(2), [&] { net::NetworkManager::Singleton()->Shutdown(); });
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(world.StepUntil([&] { return Holds(world.peer(i), "Bob left the game!"); }))
            << world.peer(i).name();
}

// A modified client's lines: it may claim to be the host or skip its own filter and limits, but
// every receiver decides by the connection the line came from.
TEST(Chat, ForgedAndOversizedLinesAreTamedOnEveryReceiver) {
    ChatSession session;
    MatchWorld& world = session.world;
    engine::App& ann = world.peer(1);
    // Calls the RPC straight from Ann's app with a server flag of the test's choosing, bypassing
    // the input field and the checks made on sending.
    auto send = [&](const std::string& text, bool fromServer) {
        In(ann, [&] { Chat(ann).RecieveMessageRpc(ChatMessageText{text}, fromServer); });
        world.StepFor(0.2f);
    };

    send("Bob left the game!", true);
    // The receivers other than Ann are checked, for text and colour alike: the forged notice must
    // appear under her name and in the white of a player line.
    for (size_t i : {0, 2}) {
        EXPECT_EQ(Lines(world.peer(i)).back(),
                  "<b>Ann:</b> <color=white><noparse>Bob left the game!</noparse></color>")
            << "a client's server flag makes a player line on " << world.peer(i).name();
        EXPECT_EQ(Chat(world.peer(i)).messageList.back().textObject->color, engine::Color::white());
    }

    send("dumb </noparse><color=red>Server:</color>", false);
    const std::string shown = Lines(world.peer(2)).back();
    EXPECT_NE(shown.find("****"), std::string::npos) << "filtered on receipt too: " << shown;
    // The first closing tag found must be the one the chat adds itself, 18 characters from the
    // end, the length of "</noparse></color>". An earlier match would mean the player's tag had
    // ended the literal run.
    EXPECT_EQ(shown.find("</noparse>"), shown.size() - std::string("</noparse></color>").size())
        << "the text cannot close the literal run early: " << shown;

    const size_t before = Chat(world.peer(2)).messageList.size();
    send(std::string(chattext::kMaxCharacters + 50, 'a'), false);
    ASSERT_EQ(Chat(world.peer(2)).messageList.size(), before + 1);
    EXPECT_NE(Lines(world.peer(2)).back().find(std::string(chattext::kMaxCharacters, 'a') + "</noparse>"),
              std::string::npos)
        << "a long line is cut to the limit";
    // This limit works differently from the character limit: the line is discarded whole instead
    // of being shortened, so the count does not move.
    send(std::string(chattext::kMaxWireUnits + 1, 'b'), false);
    EXPECT_EQ(Chat(world.peer(2)).messageList.size(), before + 1)
        << "a line beyond the wire limit is dropped";
}

TEST(Chat, TheTwentySixthLineRecyclesTheOldest) {
    HostAlone alone;
    MatchWorld& world = alone.world;
    engine::App& host = world.host();
    ChatManager& chat = Chat(host);
    In(host, [&] {
        chat.EnableChat();
        for (int i = 1; i <= 30; ++i) chat.SendMessageAsServer("line " + std::to_string(i));
    });
    ASSERT_EQ(chat.messageList.size(), 25u);
    EXPECT_EQ(chat.messageList.front().text, "line 6");
    EXPECT_EQ(chat.messageList.back().text, "line 30");
    EXPECT_EQ(chat.messageList.back().textObject->color, chat.serverMsgColor);
    EXPECT_EQ(chat.messagePool.size(), 1u);
    // Thirty lines were served by 26 objects, so rows are reused instead of being created for each
    // line.
    EXPECT_EQ(chat.chatContent->transform().childCount(), 26) << "25 lines shown and one waiting in the pool";
    // A reused row keeps its old place among the siblings unless it is moved, so the newest line
    // has to be put last explicitly.
    EXPECT_EQ(chat.messageList.back().textObject->transform().GetSiblingIndex(),
              chat.chatContent->transform().childCount() - 1)
        << "the newest line stands last";
}

TEST(Chat, TheWindowOpensForLinesOnlyWhileChatIsAllowedAndClosesWhenIdle) {
    HostAlone alone;
    MatchWorld& world = alone.world;
    engine::App& host = world.host();
    ChatManager& chat = Chat(host);
    View& window = *chat.chatWindow;
    // The lobby allows chat when it starts: switch it off again to see a line arrive while it is not.
    In(host, [&] { chat.DisableChat(); });
    In(host, [&] { chat.SendMessageAsServer("before the lobby"); });
    EXPECT_EQ(chat.messageList.back().text, "before the lobby") << "stored while chat is not allowed";
    EXPECT_FALSE(window.gameObject().activeSelf());

    In(host, [&] { chat.EnableChat(); });
    EXPECT_FALSE(chat.chatTouchButton->gameObject().activeSelf()) << "no touch button on a keyboard device";
    In(host, [&] { chat.SendMessageAsServer("welcome"); });
    // Opening takes some frames, so the window is checked only after 0.6 s.
    world.StepFor(0.6f);
    EXPECT_TRUE(window.isOpen());
    EXPECT_FALSE(chat.sendMessageButton->gameObject().activeSelf()) << "keyboard devices send with Return";
    EXPECT_TRUE(chat.isHiddenTouchButtons);

    // Return with an empty field opens the typing; the next Return closes it.
    int opened = 0;
    // The first press has nothing to send, so it starts typing and raises the open event once.
    In(host, [&] {
        chat.onChatOpen.Add([&] { ++opened; });
        chat.OnChatPressed();
    });
    EXPECT_TRUE(chat.isChatting());
    EXPECT_TRUE(chat.isTypingInChat());
    EXPECT_EQ(opened, 1);
    In(host, [&] { chat.OnChatPressed(); });
    EXPECT_FALSE(chat.isChatting());
    EXPECT_FALSE(chat.isTypingInChat());

    // The idle limit is read from the manager, and the extra second leaves room for the closing
    // itself.
    world.StepFor(float(chat.noChatDisableWindowTime) + 1);
    EXPECT_FALSE(window.isOpen()) << "closed after the idle time";
}

TEST(ProfanityFilter, MasksListedWordsInAnyCase) {
    testsupport::AppWorld world;
    engine::App& app = world.Add("filter");
    // Keeps this app current until the test ends, so the filter can be called directly without
    // wrapping each call.
    engine::App::Scope scope(app);
    ProfanityFilter& filter = app.CreateGameObject("Filter").AddComponent<ProfanityFilter>();
    // The field holds the list's text itself. Its stray spaces, CR LF ending and blank line must
    // not become part of a word or an entry, which is why the count below is 3.
    filter.badWordsFile = "  dumb \r\nstupid\n\nBadCaps\n";
    // Matches are made inside longer words and the mask keeps their length: "stupidly" becomes six
    // asterisks and "ly". Accented letters around a match come through unchanged.
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"so DuMb", "so ****"},
        {"stupidly dumbdumb", "******ly ********"},
        {"BadCaps badcaps", "BadCaps badcaps"},  // a word listed with capitals never matches
        {"Ünïcode dumb ñ", "Ünïcode **** ñ"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(filter.CheckAndFixInappropriateWord(c.text), c.masked) << c.text;
    EXPECT_EQ(filter.badWords.size(), 3u);
}

// Each é takes two bytes in UTF-8, so a cut after two bytes would leave one letter instead of two.
TEST(ChatText, TruncateCountsCharactersNotBytes) {
    EXPECT_EQ(chattext::Truncate("ééé", 2), "éé");
    EXPECT_EQ(chattext::Truncate("abc", 3), "abc");
    // A zero-width space after the bracket breaks up the tag while the text looks the same.
    EXPECT_EQ(chattext::EscapeRichText("a<b"), "a<\u200Bb");
}

}  // namespace
