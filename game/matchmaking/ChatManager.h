#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"
#include "game/matchmaking/ChatText.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
}  // namespace engine
class View;
struct PlayerData;

// The text chat of a session: every peer runs it, and one remote call delivers each line to every
// peer, the sender included. The host adds notices when players join, leave or die. Kept across
// scene loads; the newest instance wins.
class ChatManager : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(ChatManager, NET_RPC(RecieveMessageRpc, net::Target::Everyone, net::From::Anyone))

    struct Message {
        std::string text;
        engine::Ref<engine::Text> textObject;
    };

    static engine::Ref<ChatManager>& Instance();

    engine::Ref<engine::InputField> messageField;
    engine::Ref<engine::Button> sendMessageButton;
    engine::Ref<engine::Button> closeChatButton;
    std::string messageTextObject;  // template of a line label (its root holds a Text)
    engine::Ref<engine::GameObject> chatContent;
    engine::Ref<View> chatWindow;
    engine::Ref<engine::Button> chatTouchButton;
    int32_t maxMessages = 25;
    int32_t noChatDisableWindowTime = 10;
    bool showDeathLogs = false;
    engine::Color serverMsgColor = engine::Color(1, 0.85f, 0.2f, 1);
    float timer = 0;
    bool isChatActive = false;
    std::deque<Message> messagePool;
    std::vector<Message> messageList;
    bool isActiveLastTime = false;
    engine::Event<> onChatOpen;
    engine::Event<> onChatClose;
    bool allowChat = false;
    bool isHiddenTouchButtons = false;

    bool isChatting() const { return isChatting_; }
    bool isTypingInChat() const { return isTypingInChat_; }

    void EnableChat();
    void DisableChat();
    void SendMessage();
    void SendMessageAsServer(const std::string& text);
    void ResetChatFadeTimer();
    void ShowChatWindow();
    void ActivateChat();
    void OnChatPressed();

    void RecieveMessageRpc(const ChatMessageText& message, bool fromServer, net::RpcParams params = {});

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void OnPlayerJoined(const PlayerData& data);
    void OnPlayerLeft(const PlayerData& data);
    void OnPlayerDied(const PlayerData& data);
    void OnEndEdit();
    void ShowTouchButton(bool show);
    // The text of a line as shown, or nothing when it cannot be shown (a sender without a record).
    std::optional<std::string> FormatLine(const std::string& text, bool serverLine, uint64_t sender) const;
    Message TakeLineObject();

    bool isChatting_ = false;
    bool isTypingInChat_ = false;
};
