/*
 * Opens an SDL output device and feeds it by queueing rather than by callback. Queue does nothing
 * until Open has succeeded; after that it turns elapsed time into a whole number of frames, has
 * the mixer render them and appends them to SDL's queue.
 */
#include "engine/audio/output/SdlAudioDevice.h"

#include <SDL2/SDL.h>

#include <string>

#include "engine/App.h"
#include "engine/log/Log.h"

namespace engine::audio {

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // as the window does
}

bool SdlAudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        app_.log().Info(std::string("sound: no audio output (") + SDL_GetError() + ")");
        return false;
    }
    subsystemStarted_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = nullptr;  // fed with SDL_QueueAudio from the main thread
    SDL_AudioSpec obtained{};
    // Allowing no changes makes SDL convert where the hardware differs, so the mixer's rate and
    // stereo floats hold.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        app_.log().Info(std::string("sound: no audio output (") + SDL_GetError() + ")");
        return false;
    }
    // 0.05 s at 48000 Hz is 2400 frames, so 4800 floats for two channels.
    block_.assign(static_cast<size_t>(kLeadSeconds * kSampleRate) * 2, 0.0f);
    SDL_QueueAudio(device_, block_.data(), static_cast<Uint32>(block_.size() * sizeof(float)));
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::Queue(float seconds) {
    if (device_ == 0 || seconds <= 0) return;
    constexpr Uint32 kBytesPerFrame = 2 * sizeof(float);
    if (SDL_GetQueuedAudioSize(device_) >
        static_cast<Uint32>(kMaxQueuedSeconds * kSampleRate) * kBytesPerFrame)
        SDL_ClearQueuedAudio(device_);
    // Carrying the fraction keeps the sound from drifting behind: 0.0167 s is 801.6 frames, so 801
    // are mixed and 0.6 is added next time.
    const double wanted = static_cast<double>(seconds) * kSampleRate + carry_;
    const auto frames = static_cast<size_t>(wanted);
    carry_ = wanted - static_cast<double>(frames);
    if (frames == 0) return;
    if (block_.size() < frames * 2) block_.resize(frames * 2);  // grows to the longest frame, then stays
    const std::span<float> out(block_.data(), frames * 2);
    mixer_.Render(out);
    SDL_QueueAudio(device_, out.data(), static_cast<Uint32>(frames * kBytesPerFrame));
}

}  // namespace engine::audio
