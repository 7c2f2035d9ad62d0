#pragma once

#include <optional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "game/player/TransformRef.h"

namespace engine {
class AudioSource;
}

class MapManager;

// A map's water sound: a flat ambient sound until the map intro is over, then positional water
// sounds of which only the one nearest to the camera plays, each going on where the previous one was.
class OceanAudioManager : public engine::Behaviour {
public:
    TransformRef cam;  // the listener; defaults to the main camera
    TransformRef audioSourcesParent;
    engine::Ref<engine::AudioSource> two_d_audioSource;
    std::vector<engine::Ref<engine::AudioSource>> audioSources;
    engine::Ref<engine::AudioSource> activeAudioSource;
    float storedPlaybackTime = 0;  // seconds
    bool handleAudioSources = false;

    // The map intro is over: the flat sound goes, the positional sounds take over.
    void OnMapSetupFinished();
    void EnableClosestAudioSource();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Ref<MapManager> map_;  // the map whose intro is waited for
    std::optional<engine::SubscriptionId> setupSubscription_;
};
