/*
 * Loads WAV files through SDL and registers them as clips. RegisterWavClips lists a folder,
 * decodes its files with LoadWav and hands the results to the App's AudioClips; a file that fails
 * to decode costs a warning, not the rest of the folder.
 */
#include "engine/audio/output/WavFile.h"

#include <SDL2/SDL_audio.h>
#include <SDL2/SDL_error.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"

namespace engine::audio {

std::shared_ptr<const AudioSamples> LoadWav(const std::string& path, std::string& error) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &buffer, &length) == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    auto samples = std::make_shared<AudioSamples>();
    samples->sampleRate = spec.freq;
    samples->channels = std::min<int>(spec.channels, 2);
    SDL_AudioCVT convert;
    // The rate is the same on both sides, so only sample format and channel count change. The
    // result is negative on failure, 0 when nothing needs converting and 1 when something does.
    const int built = SDL_BuildAudioCVT(&convert, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                                        static_cast<Uint8>(samples->channels), spec.freq);
    if (built < 0) {
        error = SDL_GetError();
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    // SDL converts in place, so the buffer must hold the largest stage: 100 bytes of 8-bit mono
    // become 400 bytes of float.
    std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(convert.len_mult, 1)));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    convert.buf = work.data();
    convert.len = static_cast<int>(length);
    if (built > 0 && SDL_ConvertAudio(&convert) < 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // SDL_ConvertAudio fills in `len_cvt`, so without a conversion the original length counts.
    const auto bytes = static_cast<size_t>(built > 0 ? convert.len_cvt : convert.len);
    samples->samples.resize(bytes / sizeof(float));
    std::memcpy(samples->samples.data(), work.data(), samples->samples.size() * sizeof(float));
    return samples;
}

int RegisterWavClips(App& app, const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".wav") files.push_back(entry.path());
    // A folder that cannot be opened gives an empty loop, so the error is looked at afterwards.
    if (ec) {
        app.log().Warning("sounds: cannot list " + folder + ": " + ec.message());
        return 0;
    }
    // Directory order is unspecified; sorting makes registration and warnings follow path order.
    std::sort(files.begin(), files.end());
    int registered = 0;
    for (const auto& file : files) {
        std::string error;
        auto samples = LoadWav(file.string(), error);
        if (!samples) {
            app.log().Warning("sounds: skipped " + file.string() + ": " + error);
            continue;
        }
        AudioSystem::Of(app).clips().Register(
            std::make_shared<AudioClip>(file.stem().string(), std::move(samples)));
        ++registered;
    }
    return registered;
}

}  // namespace engine::audio
