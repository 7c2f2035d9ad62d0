/*
 * Holds the App's audio state and drives its clock: sources join the list through Listen,
 * LateFrame advances the sounding ones and then drops the silent ones, and Record logs what
 * happened.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"

namespace engine {

AudioSystem& AudioSystem::Of(App& app) {
    return app.System<AudioSystem>(kOrder);
}

AudioListener& AudioListener::Of(App& app) {
    return AudioSystem::Of(app).listener();
}

void AudioSystem::Record(AudioEvent::Kind kind, const AudioSource& source, const std::string& clip) {
    // Without this, a capacity of 0 would make the loop below pop from an empty queue.
    if (eventCapacity == 0) return;
    while (events_.size() >= eventCapacity) events_.pop_front();
    events_.push_back({kind, source.gameObject().name(), clip, app_.time().realtimeSinceStartup});
}

void AudioSystem::Listen(AudioSource& source) {
    source.listed_ = true;
    sources_.emplace_back(source);
}

void AudioSystem::LateFrame() {
    if (sources_.empty()) return;
    const float dt = listener_.pause ? 0.0f : app_.time().unscaledDeltaTime;
    for (size_t i = 0; i < sources_.size(); ++i)
        if (AudioSource* source = sources_[i].Get(); source && source->isPlaying()) source->Advance(dt);
    // Sources that have fallen silent leave the list until they play again.
    std::erase_if(sources_, [](const Ref<AudioSource>& ref) {
        AudioSource* source = ref.Get();
        // Paused sources stay listed because UnPause does not call Listen.
        if (source && (source->isPlaying() || source->isPaused())) return false;
        // Lets the next Play list it again.
        if (source) source->listed_ = false;
        return true;
    });
}

}  // namespace engine
