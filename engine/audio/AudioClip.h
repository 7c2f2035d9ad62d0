#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class App;

// Decoded sound: frames of `channels` interleaved samples (-1..1) at `sampleRate` frames a second.
struct AudioSamples {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    size_t frameCount() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    // frameCount / sampleRate in seconds; 0 without a rate.
    float seconds() const {
        return sampleRate > 0 ? static_cast<float>(frameCount()) / static_cast<float>(sampleRate) : 0;
    }
};

// A piece of sound: its name, length and, when decoded from a file, its samples (a clip without
// samples is silent). Shared (std::shared_ptr) by the sources that play it.
class AudioClip {
public:
    AudioClip(std::string name, float lengthSeconds)
        : name_(std::move(name)), length_(lengthSeconds > 0 ? lengthSeconds : 0) {}
    // A clip as long as its samples.
    AudioClip(std::string name, std::shared_ptr<const AudioSamples> samples)
        : name_(std::move(name)), length_(samples ? samples->seconds() : 0), samples_(std::move(samples)) {}

    const std::string& name() const { return name_; }
    float length() const { return length_; }  // seconds
    // The decoded sound, or null for a silent clip.
    const AudioSamples* samples() const { return samples_.get(); }

private:
    std::string name_;
    float length_;
    std::shared_ptr<const AudioSamples> samples_;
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
    // The names of every registered clip, in name order.
    std::vector<std::string> names() const;

private:
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
};

}  // namespace engine
