/*
 * Writes the roster's count into a text once at start and again whenever the roster announces a
 * change, until the component is destroyed.
 */
#include "game/match/PlayerCounter.h"

#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "game/app/Registration.h"
#include "game/match/LobbyPlayersHandler.h"
#include "game/match/PlayerDataHandler.h"

engine::Ref<PlayerCounter>& PlayerCounter::Instance() {
    return engine::App::Current().Instance<PlayerCounter>();
}

void PlayerCounter::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void PlayerCounter::Start() {
    UpdateUI();
    // Subscribed with this component as the key, which OnDestroy uses to remove the handler; left
    // in place, its captured pointer would dangle.
    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get())
        roster->onAlivePlayerCountChanged.Add(this, [this] { UpdateUI(); });
}

void PlayerCounter::OnDestroy() {
    if (PlayerDataHandler* roster = app().Instance<PlayerDataHandler>().Get())
        roster->onAlivePlayerCountChanged.RemoveAll(this);
    engine::Ref<PlayerCounter>& instance = app().Instance<PlayerCounter>();
    if (instance.Get() == this) instance = {};
}

void PlayerCounter::UpdateUI() {
    const PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    // Without a roster the text reads 0.
    if (engine::Text* text = counterText.Get())
        text->text = std::to_string(roster ? roster->GetNonQualifiedAlivePlayerCount() : 0);
}

void PlayerCounter::CounterUIEnable(bool value) {
    if (engine::GameObject* ui = counterUI.Get()) ui->SetActive(value);
    if (value) return;
    // The list set on this component wins over the shared instance, and showing the counter never
    // reaches this point, so it doesn't open the list.
    LobbyPlayersHandler* list =
        playerListHandler ? playerListHandler.Get() : LobbyPlayersHandler::Instance().Get();
    if (list) list->HideListPanel();
}
