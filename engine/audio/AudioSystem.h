#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "engine/AppSystem.h"
#include "engine/Ref.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class App;
class AudioSource;

// One thing that happened to a source, for tests and diagnostics.
struct AudioEvent {
    enum class Kind { Play, Stop, Pause, UnPause, OneShot, End };
    Kind kind;
    std::string object;  // name of the source's game object
    std::string clip;    // clip name (empty when none)
    double at;           // Time::realtimeSinceStartup when it happened
};

// The App's audio (silent back end): its clips, mixer and listener, and the playback clock of every
// playing source, advanced in LateFrame by the real frame time. Keeps a log of the latest
// `eventCapacity` play, stop, pause, one-shot and end events. Main thread only.
class AudioSystem : public AppSystem {
public:
    static constexpr int kOrder = 110;
    explicit AudioSystem(App& app) : app_(app) {}

    static AudioSystem& Of(App& app);

    AudioClips& clips() { return clips_; }
    AudioMixer& mixer() { return mixer_; }
    AudioListener& listener() { return listener_; }

    const std::deque<AudioEvent>& events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    size_t eventCapacity = 256;

    // Used by AudioSource.
    void Record(AudioEvent::Kind kind, const AudioSource& source, const std::string& clip);
    void Listen(AudioSource& source);

    void LateFrame() override;

    // The sources that may be sounding (some entries may be empty or stopped); for the output mixer.
    const std::vector<Ref<AudioSource>>& sources() const { return sources_; }

private:
    App& app_;
    AudioClips clips_;
    AudioMixer mixer_;
    AudioListener listener_;
    std::deque<AudioEvent> events_;
    std::vector<Ref<AudioSource>> sources_;  // sources that may be sounding
};

}  // namespace engine
