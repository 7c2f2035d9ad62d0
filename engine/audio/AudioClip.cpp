/*
 * Keeps the App's clips by name inside its AudioSystem; Add goes through Register, so both replace
 * an entry of the same name.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/AudioSystem.h"

namespace engine {

AudioClips& AudioClips::Of(App& app) {
    return AudioSystem::Of(app).clips();
}

std::shared_ptr<AudioClip> AudioClips::Add(std::string name, float lengthSeconds) {
    auto clip = std::make_shared<AudioClip>(std::move(name), lengthSeconds);
    Register(clip);
    return clip;
}

void AudioClips::Register(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    // Copied first because the next line moves from `clip`, and the key comes from the clip
    // itself.
    const std::string name = clip->name();
    clips_[name] = std::move(clip);
}

std::shared_ptr<AudioClip> AudioClips::Find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> AudioClips::names() const {
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& entry : clips_) out.push_back(entry.first);
    return out;
}

}  // namespace engine
