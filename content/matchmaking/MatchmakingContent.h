#pragma once

namespace engine {
class App;
}

namespace content {

// Whether each visit of "Menu" gives the connection watchdog its probing. Tests that run sessions
// on one machine switch it off, so that a machine without internet does not end their sessions.
struct ConnectivityWatchdog {
    bool probe = true;
};
ConnectivityWatchdog& ConnectivityWatchdogOf(engine::App& app);

}  // namespace content
