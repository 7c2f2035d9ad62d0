#pragma once

namespace engine {

class App;

// What the App hears (AudioListener::Of): a master volume and a pause switch. While paused no
// source advances.
struct AudioListener {
    float volume = 1;  // 0..1
    bool pause = false;

    static AudioListener& Of(App& app);
};

}  // namespace engine
