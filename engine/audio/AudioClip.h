#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class App;

// A piece of sound: its name and length. Shared (std::shared_ptr) by the sources that play it.
class AudioClip {
public:
    AudioClip(std::string name, float lengthSeconds)
        : name_(std::move(name)), length_(lengthSeconds > 0 ? lengthSeconds : 0) {}

    const std::string& name() const { return name_; }
    float length() const { return length_; }  // seconds

private:
    std::string name_;
    float length_;
};

// The App's clips by name (AudioClips::Of). Content registers them; game code looks them up.
class AudioClips {
public:
    static AudioClips& Of(App& app);

    // Creates and registers a clip, replacing one of the same name.
    std::shared_ptr<AudioClip> Add(std::string name, float lengthSeconds);
    void Register(std::shared_ptr<AudioClip> clip);
    // The clip with that exact name, or null.
    std::shared_ptr<AudioClip> Find(std::string_view name) const;

private:
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
};

}  // namespace engine
