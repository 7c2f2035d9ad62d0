/*
 * Carries a chat line from the input field to every peer's window and decides when that window
 * shows. Player lines and host notices both go out through RecieveMessageRpc, which on arrival
 * cuts, filters and formats the text, puts it on a label and opens the window. Labels move between
 * messageList, the lines shown, and messagePool, the ones free for reuse. Awake shuts the chat, so
 * EnableChat has to be called before the window can open; lines that arrive earlier are still
 * stored.
 */
#include "game/matchmaking/ChatManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/ui/View.h"
#include "game/match/PlayerDataHandler.h"
#include "game/matchmaking/ProfanityFilter.h"
#include "net/NetworkManager.h"

namespace {

// An empty string counts as blank too, since the search then finds nothing.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// The pattern must contain "{0}": replace throws when find returns npos. The name is escaped here
// because FormatLine passes notices through unescaped.
std::string ReplaceName(const std::string& pattern, const PlayerData& data) {
    std::string text = pattern;
    text.replace(text.find("{0}"), 3, chattext::EscapeRichText(data.playerName.view()));
    return text;
}

}  // namespace

engine::Ref<ChatManager>& ChatManager::Instance() {
    return engine::App::Current().Instance<ChatManager>();
}

void ChatManager::Awake() {
    DisableChat();
    // The newest chat takes over: a new session's menu brings a fresh one for its own roster.
    RegisterInstance(*this, InstancePolicy::NewestWins);
    // Only a root object can be kept across scene loads; a child shares its parent's fate.
    if (!transform().parent()) app().DontDestroyOnLoad(gameObject());
}

void ChatManager::Start() {
    if (engine::Button* send = sendMessageButton.Get()) send->onClick.Add(this, [this] { SendMessage(); });
    if (engine::Button* close = closeChatButton.Get())
        close->onClick.Add(this, [this] {
            if (View* window = chatWindow.Get()) window->Hide();
        });
    if (engine::Button* touch = chatTouchButton.Get())
        touch->onClick.Add(this, [this] {
            // Counts as chat already opened, so the next Return on an empty field leaves the field
            // instead of activating it.
            isActiveLastTime = true;
            ShowChatWindow();
        });
    if (View* window = chatWindow.Get())
        window->onClose = [this] { ShowTouchButton(Utils::isTouchControls()); };
    if (engine::InputField* field = messageField.Get()) {
        field->characterLimit = int(chattext::kMaxCharacters);
        field->onEndEdit.Add(this, [this](const std::string&) { OnEndEdit(); });
    }
    // These subscriptions are made once, so the roster has to exist by now for join, leave and
    // death notices to appear.
    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get()) {
        roster->onPlayerDataAdded.Add(this, [this](const PlayerData& d) { OnPlayerJoined(d); });
        roster->onPlayerDataRemoved.Add(this, [this](const PlayerData& d) { OnPlayerLeft(d); });
        roster->onPlayerDied.Add(this, [this](const PlayerData& d) { OnPlayerDied(d); });
    }
}

void ChatManager::EnableChat() {
    allowChat = true;
    const View* window = chatWindow.Get();
    // The touch button and the window stand in for each other: the button shows only while the
    // window is not active.
    ShowTouchButton(Utils::isTouchControls() && !(window && window->gameObject().activeSelf()));
}

void ChatManager::DisableChat() {
    allowChat = false;
    if (View* window = chatWindow.Get()) window->ForceHide();
    // Comes after the hide: should that run onClose, which can show the button again, this call
    // still has the last word.
    ShowTouchButton(false);
}

void ChatManager::ShowTouchButton(bool show) {
    if (engine::Button* touch = chatTouchButton.Get()) touch->gameObject().SetActive(show);
}

void ChatManager::SendMessage() {
    ResetChatFadeTimer();
    engine::InputField* field = messageField.Get();
    if (!field) return;
    const std::string text = field->text();
    if (IsBlank(text)) return;
    const std::string masked = ProfanityFilter::Filter(text);
    field->SetText("");
    // The line is not added to the window here; it comes back to the sender through the same
    // remote call as to everyone else.
    RecieveMessageRpc(ChatMessageText{masked}, false);
}

// The text is shown as given, tags included, so a caller must escape whatever a player can choose,
// as ReplaceName does.
void ChatManager::SendMessageAsServer(const std::string& text) {
    if (!IsHost()) return;
    RecieveMessageRpc(ChatMessageText{text}, true);
}

// Restarts the countdown in Update and arms its one-time hide.
void ChatManager::ResetChatFadeTimer() {
    isChatActive = true;
    timer = float(noChatDisableWindowTime);
}

void ChatManager::ShowChatWindow() {
    if (!allowChat) return;
    // Done once and not undone: without touch controls the two buttons go, and zero offsets
    // stretch the field to its anchors to fill their space.
    if (!Utils::isTouchControls() && !isHiddenTouchButtons) {
        if (engine::Button* send = sendMessageButton.Get()) send->gameObject().SetActive(false);
        if (engine::Button* close = closeChatButton.Get()) close->gameObject().SetActive(false);
        if (engine::InputField* field = messageField.Get())
            if (auto* rect = field->GetComponent<engine::RectTransform>()) {
                rect->SetOffsetMin({0, 0});
                rect->SetOffsetMax({0, 0});
            }
        isHiddenTouchButtons = true;
    }
    ResetChatFadeTimer();
    if (View* window = chatWindow.Get()) window->Show();
    ShowTouchButton(false);
}

// Handlers of onChatOpen already see isChatting as true, while isTypingInChat changes only after
// they have run.
void ChatManager::ActivateChat() {
    isChatting_ = true;
    onChatOpen.Raise();
    isTypingInChat_ = true;
    if (engine::InputField* field = messageField.Get()) field->ActivateInputField();
}

void ChatManager::OnEndEdit() {
    isChatting_ = false;
    onChatClose.Raise();
    isTypingInChat_ = false;
}

// With text in the field, Return sends it and clears isActiveLastTime, so the next press starts
// typing again. With a blank field it toggles: the first press activates the field and sets the
// flag, the second deactivates it and clears the flag.
void ChatManager::OnChatPressed() {
    if (!allowChat) return;
    ShowChatWindow();
    engine::InputField* field = messageField.Get();
    if (field && !IsBlank(field->text())) {
        isActiveLastTime = false;
        field->DeactivateInputField();
        SendMessage();
        return;
    }
    if (isActiveLastTime) {
        isTypingInChat_ = false;
        if (field) field->DeactivateInputField();
    } else {
        ActivateChat();
    }
    isActiveLastTime = !isActiveLastTime;
}

void ChatManager::Update() {
    if (!allowChat) return;
    engine::InputField* field = messageField.Get();
    // While the field has focus the timer stays full and the keys below are not read.
    if (field && field->isFocused()) {
        ResetChatFadeTimer();
        return;
    }
    timer -= app().time().deltaTime;
    const engine::Input& input = app().input();
    // Insert returns to a draft left in the field; with an empty field it does nothing.
    if (input.GetKeyDown(engine::KeyCode::Insert) && !isChatting_ && field && !field->text().empty())
        ActivateChat();
    if (input.GetKeyDown(engine::KeyCode::Return)) OnChatPressed();
    // The timer keeps falling below zero, so isChatActive is what limits the hide to one time. An
    // unsent draft is lost with it.
    if (timer <= 0 && isChatActive) {
        if (field) field->SetText("");
        if (View* window = chatWindow.Get()) window->Hide();
        isChatActive = false;
    }
}

// ---- notices (host) ----

void ChatManager::OnPlayerJoined(const PlayerData& data) {
    // SendMessageAsServer tests the role as well; testing first spares the other peers building a
    // text they would not send.
    if (IsHost()) SendMessageAsServer(ReplaceName("{0} joined the game!", data));
}

void ChatManager::OnPlayerLeft(const PlayerData& data) {
    if (IsHost()) SendMessageAsServer(ReplaceName("{0} left the game!", data));
}

void ChatManager::OnPlayerDied(const PlayerData& data) {
    if (IsHost() && showDeathLogs) SendMessageAsServer(ReplaceName("{0} Died!", data));
}

// ---- receiving ----

std::optional<std::string> ChatManager::FormatLine(const std::string& text, bool serverLine,
                                                   uint64_t sender) const {
    if (serverLine) return text;
    const PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    // Checked before GetPlayerData, which is then asked only for a sender that has a record.
    if (!roster || roster->GetPlayerDataIndex(sender) < 0) return std::nullopt;
    const std::string name = chattext::EscapeRichText(roster->GetPlayerData(sender).playerName.view());
    const net::NetworkManager* manager = GetNetworkManager();
    const bool own = manager && sender == manager->LocalClientId();
    const std::string prefix = own ? "<u><b>" + name + ":</b></u> " : "<b>" + name + ":</b> ";
    // Two guards work together: noparse shows the text literally, and the escaping keeps the text
    // from closing noparse itself.
    return prefix + "<color=white><noparse>" + chattext::EscapeRichText(text) + "</noparse></color>";
}

// Reuses the label that has been free the longest, else makes a new one. Without a template or a
// content object the line has no label, and callers must allow for that.
ChatManager::Message ChatManager::TakeLineObject() {
    if (!messagePool.empty()) {
        Message line = std::move(messagePool.front());
        messagePool.pop_front();
        if (engine::Text* label = line.textObject.Get()) label->gameObject().SetActive(true);
        return line;
    }
    Message line;
    engine::GameObject* content = chatContent.Get();
    if (!messageTextObject.empty() && content) {
        engine::GameObject& object =
            app().Instantiate(messageTextObject, {}, engine::Quaternion::identity(), &content->transform());
        object.SetActive(true);
        line.textObject = engine::Ref<engine::Text>(object.GetComponent<engine::Text>());
    }
    return line;
}

void ChatManager::RecieveMessageRpc(const ChatMessageText& message, bool fromServer, net::RpcParams params) {
    NET_RPC_SEND(RecieveMessageRpc, message, fromServer, params);
    const net::NetworkManager* manager = GetNetworkManager();
    if (!manager || !manager->IsListening()) return;
    // The sender is read from the call's own parameters, not from anything the message claims.
    const uint64_t sender = params.Receive.SenderClientId;
    // Only the host writes notices: a client's flag makes its line an ordinary player line.
    const bool serverLine = fromServer && sender == net::NetworkManager::ServerClientId;
    // Lines from other peers are bounded and filtered here too: a modified client skips its own filter.
    std::string text = chattext::Truncate(message.text.value_or(""));
    if (!serverLine) text = ProfanityFilter::Filter(text);
    const std::optional<std::string> line = FormatLine(text, serverLine, sender);
    // Rejected before a label is taken, so a dropped line costs the pool nothing.
    if (!line) {
        app().log().Warning("ChatManager: a chat line from client " + std::to_string(sender) +
                            " without a roster record was dropped");
        return;
    }

    Message entry = TakeLineObject();
    entry.text = *line;
    if (engine::Text* label = entry.textObject.Get()) {
        label->text = *line;
        label->color = serverLine ? serverMsgColor : engine::Color::white();
    }
    // The new line has its label before the oldest gives one up, so with the default limit of 25
    // the 26th line makes a 26th label, and from then on they circulate. The empty test covers a
    // limit of 0, where one line is still kept.
    if (int(messageList.size()) >= maxMessages && !messageList.empty()) {
        Message oldest = std::move(messageList.front());
        messageList.erase(messageList.begin());
        if (engine::Text* label = oldest.textObject.Get()) {
            label->text.clear();
            label->gameObject().SetActive(false);
        }
        messagePool.push_back(std::move(oldest));
        // A reused label still sits at its old place among its siblings; this moves it below the
        // other lines.
        if (engine::Text* label = entry.textObject.Get()) label->transform().SetAsLastSibling();
    }
    messageList.push_back(std::move(entry));
    ShowChatWindow();
}
