/*
 * Switches a map's water sound from a flat source to the positional source closest to the camera.
 * Start collects the sources and waits for the map's setup event, which silences the flat sound
 * and allows the search in Update. From then on each frame compares distances, but sources are
 * touched only when the nearest one changes. The playback time is carried across each switch.
 */
#include "game/minigames/obstacles/OceanAudioManager.h"

#include <limits>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "game/match/MapManager.h"

void OceanAudioManager::Start() {
    // A camera assigned beforehand is kept; the main one is only a fallback.
    if (!cam)
        if (engine::Camera* main = engine::Camera::main(app())) cam = TransformRef(main->transform());
    activeAudioSource = two_d_audioSource;
    audioSources.clear();
    if (engine::Transform* parent = audioSourcesParent.Get()) {
        std::vector<engine::AudioSource*> found;
        parent->gameObject().GetComponentsInChildren<engine::AudioSource>(found, false);
        for (engine::AudioSource* source : found) audioSources.emplace_back(*source);
    }
    // Without a map (a lobby scene) the flat sound plays on.
    MapManager* map = MapManager::Instance().Get();
    if (!map) return;
    // Remembered so that OnDestroy unsubscribes from this same map, or skips it if the map is
    // already gone.
    map_ = engine::Ref<MapManager>(*map);
    setupSubscription_ = map->onMapSetupFinished.Add(this, [this] { OnMapSetupFinished(); });
}

void OceanAudioManager::OnDestroy() {
    if (setupSubscription_)
        if (MapManager* map = map_.Get()) map->onMapSetupFinished.Remove(*setupSubscription_);
    setupSubscription_.reset();
}

void OceanAudioManager::OnMapSetupFinished() {
    if (engine::AudioSource* flat = two_d_audioSource.Get()) flat->gameObject().SetActive(false);
    // A single source is always the nearest, so it is switched on once and the search in Update
    // stays off.
    if (audioSources.size() == 1) {
        if (engine::AudioSource* only = audioSources.front().Get()) only->SetEnabled(true);
        return;
    }
    handleAudioSources = true;
}

void OceanAudioManager::Update() {
    if (cam && handleAudioSources) EnableClosestAudioSource();
}

void OceanAudioManager::EnableClosestAudioSource() {
    const engine::Vector3 listener = cam->position();
    engine::AudioSource* nearest = nullptr;
    // Starting from infinity lets the first live source win; with equal distances the earlier one
    // in the list stays.
    float best = std::numeric_limits<float>::infinity();
    for (const engine::Ref<engine::AudioSource>& ref : audioSources) {
        engine::AudioSource* source = ref.Get();
        if (!source) continue;
        const float distance = engine::Vector3::Distance(listener, source->transform().position());
        if (distance < best) {
            best = distance;
            nearest = source;
        }
    }
    // Leaving here while the nearest source is unchanged keeps it from being switched off and on
    // every frame.
    if (nearest == activeAudioSource.Get()) return;
    // Read the playing source's place before switching it off: switching a source off stops it and
    // puts its place back to the start, and the next source would begin the sound again.
    if (nearest)
        if (engine::AudioSource* active = activeAudioSource.Get()) storedPlaybackTime = active->time();
    // All sources go off, including any that were enabled in the scene, so that just the nearest
    // one is heard.
    for (const engine::Ref<engine::AudioSource>& ref : audioSources)
        if (engine::AudioSource* source = ref.Get()) source->SetEnabled(false);
    if (!nearest) return;
    nearest->SetEnabled(true);
    activeAudioSource = engine::Ref<engine::AudioSource>(*nearest);
    // Applied after the source is enabled: if the previous one was at 12.5 seconds, this one goes
    // on from there.
    nearest->SetTime(storedPlaybackTime);
}
