/*
 * Deals the alive players into teams on the host, copies the lists to the other peers and starts a
 * spawn search for each member. AlottPlayersToTeams sends one list per team in index order, and a
 * receiver takes the last index as the sign that the set is complete. spawnAllPlayers reads the
 * same lists, so it has to run after the deal. The match's isAllPlayersSpawned is set when the
 * searches have finished, or at once when there was nothing to deal.
 */
#include "game/minigames/teams/TeamCreator.h"

#include <random>
#include <utility>

#include "engine/App.h"
#include "engine/Random.h"
#include "engine/log/Log.h"
#include "engine/math/Quaternion.h"
#include "game/app/Registration.h"
#include "game/match/NetworkGameManager.h"
#include "game/match/PlayerData.h"
#include "game/match/PlayerDataHandler.h"
#include "game/match/SpawnRange.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkObject.h"

engine::Ref<TeamCreator>& TeamCreator::Instance() {
    return engine::App::Current().Instance<TeamCreator>();
}

void TeamCreator::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void TeamCreator::Start() {
    if (PlayerDataHandler* roster = PlayerDataHandler::Instance().Get())
        roster->onPlayerDataRemoved.Add(this,
                                        [this](const PlayerData& data) { RemoveMember(data.clientId); });
}

void TeamCreator::RemoveMember(uint64_t clientId) {
    // The id alone does not tell the team, so all lists are searched; an id found in none changes
    // nothing.
    for (Team& team : teams) std::erase(team.teamMembers, clientId);
}

void TeamCreator::AlottPlayersToTeams() {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    std::vector<uint64_t> ids = roster ? roster->GetAlivePlayerIdsList() : std::vector<uint64_t>{};
    if (ids.empty() || teams.empty()) {
        app().log().Error("No teams or players available for allotment.");
        // The spawn never runs; the flag still lets the round flow see the map is set up and abort.
        if (NetworkGameManager* manager = NetworkGameManager::Instance().Get())
            manager->isAllPlayersSpawned = true;
        return;
    }
    // A generator of its own, so the deal leaves the shared one's draws alone.
    engine::Random shuffle;
    shuffle.InitState(static_cast<int32_t>(std::random_device{}()));
    // A Fisher-Yates shuffle from the back: with 4 ids, k is 0 to 3 and ids[3] is swapped with
    // ids[k], then k is 0 to 2 for ids[2], and so on. k is drawn before n drops, so an id can also
    // keep its place, which an even shuffle needs.
    for (size_t n = ids.size(); n > 1;) {
        const size_t k = static_cast<size_t>(shuffle.Range(0, static_cast<int>(n)));
        --n;
        std::swap(ids[n], ids[k]);
    }
    // Emptied first, so a repeated deal does not add to the old one.
    for (Team& team : teams) team.teamMembers.clear();
    // With 5 ids and 2 teams, team 0 gets entries 0, 2 and 4 and team 1 gets 1 and 3.
    for (size_t i = 0; i < ids.size(); ++i) teams[i % teams.size()].teamMembers.push_back(ids[i]);
    for (size_t t = 0; t < teams.size(); ++t)
        ReceiveTeamMemberListRpc(static_cast<int32_t>(t), TeamMemberList{teams[t].teamMembers});
    onTeamsAssigned.Raise();
}

void TeamCreator::ReceiveTeamMemberListRpc(int32_t teamIndex, const TeamMemberList& members) {
    NET_RPC_SEND(ReceiveTeamMemberListRpc, teamIndex, members);
    if (teamIndex < 0 || static_cast<size_t>(teamIndex) >= teams.size()) return;
    // The server already holds the lists it dealt. On a client an absent list empties the team.
    if (!IsServer())
        teams[static_cast<size_t>(teamIndex)].teamMembers = members.values.value_or(std::vector<uint64_t>{});
    // With 3 teams, indexes 0 and 1 return here and index 2 raises the event. The subtraction
    // cannot wrap, because the range check above has already turned away every index when there
    // are no teams.
    if (static_cast<size_t>(teamIndex) != teams.size() - 1) return;
    onReceivedTeamList.Raise();
    isReceivedTeamMemberList = true;
}

engine::Coroutine TeamCreator::spawnAllPlayers() {
    // This component can be destroyed during a wait, so self is tested before teams is read again.
    engine::Ref<TeamCreator> self(*this);
    NetworkGameManager* manager = NetworkGameManager::Instance().Get();
    if (!manager) co_return;
    engine::Ref<NetworkGameManager> match(*manager);
    std::vector<engine::CoroutineHandle> searches;
    for (size_t t = 0; self && t < teams.size(); ++t) {
        // A copy, because RemoveMember can erase from the team's list while this loop is
        // suspended.
        const std::vector<uint64_t> members = teams[t].teamMembers;
        for (uint64_t id : members) {
            if (!match) co_return;
            const Team& team = teams[t];
            SpawnRange* box = team.teamSpawnRange.Get();
            const engine::Vector3 lower = box ? box->lower() : engine::Vector3();
            const engine::Vector3 upper = box ? box->upper() : engine::Vector3();
            searches.push_back(match->StartCoroutine(
                match->SpawnClient(lower, upper, false, engine::Quaternion::Euler(team.spawnRotation), id)));
            co_await engine::WaitForEndOfFrame();
            if (!self) co_return;
        }
    }
    // A search that fails retries every frame: the flag waits for every one of them to finish.
    for (engine::CoroutineHandle& search : searches) co_await search;
    if (match) match->isAllPlayersSpawned = true;
}

void TeamCreator::EnableTeamOutline() {
    PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
    if (!roster) return;
    for (const Team& team : teams)
        for (uint64_t id : team.teamMembers)
            if (net::NetworkObject* object = roster->GetPlayerObject(id))
                if (PlayerManager* player = object->GetComponent<PlayerManager>())
                    player->EnableOutline(team.teamColor);
}
