#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

// The finish volume of a race map. The server hears every player's avatar enter and leave (by its
// owner's client id); a peer with its own player also hears it locally.
class FinishLineTrigger : public engine::Behaviour {
public:
    static engine::Ref<FinishLineTrigger>& Instance();

    engine::Event<uint64_t> onPlayerEnteredFinishLine;  // server
    engine::Event<uint64_t> onPlayerExitFinishLine;     // server
    engine::Event<uint64_t> onPlayerEnterFinishLineLocal;
    engine::Event<uint64_t> onPlayerExitFinishLineLocal;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void Route(engine::Collider& other, bool entered);

    bool isServer_ = false;
    bool isHost_ = false;
};
