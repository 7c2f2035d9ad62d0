#pragma once

#include <SDL2/SDL_audio.h>

#include <memory>
#include <vector>

#include "engine/audio/output/SoundMixer.h"

namespace engine {
class App;
}

namespace engine::audio {

// The App's sound on the system's default output: an SDL audio device fed from the main thread.
// Each frame, before App::Step, Queue(dt) mixes dt seconds of sound and queues it behind what the
// device still has to play. A short lead of silence at the start absorbs uneven frames; when the
// queue grows past kMaxQueuedSeconds (the loop stalled) it is dropped, so sound never lags far
// behind the picture.
class SdlAudioDevice {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr float kLeadSeconds = 0.05f;
    static constexpr float kMaxQueuedSeconds = 0.25f;

    explicit SdlAudioDevice(App& app) : app_(app), mixer_(app, kSampleRate) {}
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the default output device. False (with the reason in the App's log) when there is none.
    [[nodiscard]] bool Open();
    bool isOpen() const { return device_ != 0; }

    // Mixes and queues `seconds` of sound; nothing when the device is not open.
    void Queue(float seconds);

private:
    App& app_;
    SoundMixer mixer_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystemStarted_ = false;
    double carry_ = 0;  // fraction of a sample frame not yet mixed
    std::vector<float> block_;
};

}  // namespace engine::audio
