#pragma once

#include <cstdint>

#include "engine/Event.h"
#include "net/NetworkBehaviour.h"

// Melee attacks of the player character. (The swing, its trigger and the hit relay come with the
// character work; this is what the match core needs: the host's hit notice.)
class AttackHandler : public net::NetworkBehaviour {
public:
    struct Statics {
        // Raised on the host for every melee hit on a player: (attacker client id, victim client id).
        engine::Event<uint64_t, uint64_t> onHittedPlayer;
    };
    static Statics& statics();
    static engine::Event<uint64_t, uint64_t>& onHittedPlayer() { return statics().onHittedPlayer; }
};
