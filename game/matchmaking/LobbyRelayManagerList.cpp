// The lobby list of the online-play screen: the query, the pooled rows and their join buttons.

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/app/Utils.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/View.h"
#include "game/matchmaking/LobbyRelayManager.h"
#include "services/Exceptions.h"
#include "services/Services.h"

namespace {

engine::GameObject* Child(engine::GameObject& row, int index) {
    // An index past the last child gives null, so a row template with fewer children only loses
    // those fields.
    if (index >= row.transform().childCount()) return nullptr;
    return &row.transform().GetChild(index)->gameObject();
}

// The label on a row child, or on that child's first child.
engine::Text* RowLabel(engine::GameObject& row, int index, bool nested) {
    // With `nested`, index 2 means the label on the first child of child 2.
    engine::GameObject* object = Child(row, index);
    if (object && nested) object = Child(*object, 0);
    return object ? object->GetComponent<engine::Text>() : nullptr;
}

std::string DataValue(const services::Lobby& lobby, const char* key) {
    const auto item = lobby.data.find(key);
    // A missing key reads as empty text, so a lobby without the started flag counts as not
    // started.
    return item == lobby.data.end() ? std::string() : item->second.value;
}

}  // namespace

// The pause before the next refresh starts when the query has ended, so a slow query keeps the
// button disabled for its whole duration plus refreshThreshold.
engine::Task<void> LobbyRelayManager::ShowLobbies() {
    if (engine::Button* button = refreshButton.Get()) button->interactable = false;
    co_await ListLobbies();
    Invoke([this] { EnableRefreshButton(); }, refreshThreshold);
}

engine::Task<void> LobbyRelayManager::ListLobbies() {
    if (View* panel = fetchLobbiesPanel.Get()) panel->Show();
    if (View* panel = noLobbiesPanel.Get()) panel->ForceHide();
    std::vector<services::Lobby> lobbies;
    std::string failure;
    // Separates an empty reply from no reply. Only a reply touches the rows; after a failure the
    // previous list stays on screen.
    bool answered = false;
    try {
        services::Services* services = services::Services::Find(app());
        if (services) {
            lobbies = co_await services->Lobby().QueryLobbies(services::QueryLobbiesOptions{});
            answered = true;
        }
    } catch (const services::LobbyServiceException& e) {
        failure = e.ReasonName() + " " + e.what();
    }
    if (!answered) {
        if (!failure.empty()) Utils::DebugLog(failure);
    } else {
        if (View* panel = noLobbiesPanel.Get()) {
            if (lobbies.empty())
                panel->Show();
            else
                panel->Hide();
        }
        // Turning every row off returns it to the pool for the loop below.
        for (const auto& row : lobbyPool)
            if (engine::GameObject* object = row.Get()) object->SetActive(false);
        for (const services::Lobby& lobby : lobbies) FillRow(GetLobbyObjectFromPool(), lobby);
    }
    if (View* panel = fetchLobbiesPanel.Get()) panel->Hide();
}

// An inactive row counts as free, so the caller must activate the returned row before asking again
// or it gets the same one twice; FillRow does so at its end. With 3 pooled rows and 5 lobbies, the
// last 2 calls instantiate new rows, which then stay in the pool.
engine::GameObject& LobbyRelayManager::GetLobbyObjectFromPool() {
    for (const auto& row : lobbyPool)
        if (engine::GameObject* object = row.Get(); object && !object->activeSelf()) return *object;
    engine::GameObject* content = lobbyContent.Get();
    engine::GameObject& row = app().Instantiate(lobbyTemplate, {}, engine::Quaternion::identity(),
                                                content ? &content->transform() : nullptr);
    row.transform().SetAsLastSibling();
    lobbyPool.emplace_back(row);
    return row;
}

void LobbyRelayManager::FillRow(engine::GameObject& row, const services::Lobby& lobby) {
    engine::GameObject* joinObject = Child(row, 4);
    engine::Button* join = joinObject ? joinObject->GetComponent<engine::Button>() : nullptr;
    // A reused row may still be disabled from the lobby it showed before.
    if (join) join->interactable = true;
    if (engine::Text* name = RowLabel(row, 0, false)) {
        name->text = lobby.name;
        name->richText = false;  // lobby names come from other players
    }
    if (engine::Text* count = RowLabel(row, 1, true))
        count->text =
            std::to_string(lobby.players.size()) + " / " + std::to_string(lobby.maxPlayers) + "  <sprite=0>";
    const bool started = DataValue(lobby, IS_STARTED_KEY) == "True";
    const std::string version = DataValue(lobby, HOST_VERSION_KEY);
    engine::Text* versionLabel = RowLabel(row, 2, true);
    if (versionLabel) versionLabel->text = "v" + version;
    engine::GameObject* tag = Child(row, 3);
    if (engine::Image* image = tag ? tag->GetComponent<engine::Image>() : nullptr)
        image->color = started ? startedTagColor : inLobbyTagColor;
    if (engine::Text* tagText = RowLabel(row, 3, true)) tagText->text = started ? "STARTED" : "IN LOBBY";
    if (!started && join) join->interactable = true;
    if (version == ApplicationVersion()) {
        if (versionLabel) versionLabel->color = engine::Color(1, 1, 1, 1);
    } else {
        if (versionLabel) versionLabel->color = engine::Color(1, 0, 0, 1);
        if (join) join->interactable = false;
    }
    if (join) {
        const engine::Ref<engine::Button> ref(*join);
        const auto listed = std::find(lobbyListJoinButtons.begin(), lobbyListJoinButtons.end(), ref);
        // The list holds only buttons whose lobby matches this version, because
        // EnableLobbyJoinButton enables everything in it. A started lobby stays clickable, and
        // JoinLobby answers the click with a notice.
        if (join->interactable) {
            if (listed == lobbyListJoinButtons.end()) lobbyListJoinButtons.push_back(ref);
            // Open lobbies with room move to the front: 3 of 8 moves, 8 of 8 stays. Clamping at 0
            // keeps a negative maximum from turning into a huge size_t.
            if (!started && lobby.players.size() < size_t(std::max(lobby.maxPlayers, 0)))
                row.transform().SetAsFirstSibling();
        } else if (listed != lobbyListJoinButtons.end()) {
            lobbyListJoinButtons.erase(listed);
        }
        // The row may carry the handler of an earlier lobby, which would join that one too. The
        // new handler copies `lobby` because the query's vector is gone by the time of a click.
        join->onClick.Clear();
        join->onClick.Add(this, [this, lobby] {
            JoinLobby(lobby);
            if (AudioManager* audio = AudioManager::Instance().Get()) audio->PlayButtonClickSound();
        });
        // Applied after the list was updated, so the button is still registered and comes back
        // when the join pause ends.
        if (!lobbyJoinAllowed) join->interactable = false;
    }
    row.SetActive(true);
}
