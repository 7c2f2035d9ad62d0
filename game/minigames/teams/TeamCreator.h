#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "game/minigames/CountedList.h"
#include "net/NetworkBehaviour.h"
#include "net/RpcTable.h"

class SpawnRange;

// The teams of a team map: the host deals the alive players into them, tells every peer the lists
// and spawns each team in its own box. Every peer drops a leaver from the lists.
class TeamCreator : public net::NetworkBehaviour {
public:
    NET_RPC_TABLE(TeamCreator,
                  NET_RPC(ReceiveTeamMemberListRpc, net::Target::ClientsAndHost, net::From::Server))

    struct Team {
        std::string teamName;
        engine::Color teamColor;
        engine::Ref<SpawnRange> teamSpawnRange;
        engine::Vector3 spawnRotation;  // Euler degrees
        std::vector<uint64_t> teamMembers;
    };

    static engine::Ref<TeamCreator>& Instance();

    std::vector<Team> teams;
    engine::Event<> onTeamsAssigned;     // host, after the lists are sent
    engine::Event<> onReceivedTeamList;  // every peer, with the last team's list
    bool isReceivedTeamMemberList = false;

    // Host: shuffle the alive ids and deal them round the teams (team 0 gets the odd one), send
    // each list, then raise onTeamsAssigned. With no players or no teams nothing is dealt.
    void AlottPlayersToTeams();
    void ReceiveTeamMemberListRpc(int32_t teamIndex, const TeamMemberList& members);
    // Host: spawn every member in its team's box, one start per frame; the match's spawned flag is
    // set once every search has finished.
    engine::Coroutine spawnAllPlayers();
    // Every member with a character shows the team colour as its outline.
    void EnableTeamOutline();
    std::vector<Team>& GetTeams() { return teams; }

    void Awake() override;
    void Start() override;

private:
    void RemoveMember(uint64_t clientId);
};
