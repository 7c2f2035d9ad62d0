#pragma once

namespace engine {
class App;
}

namespace content {

// Whether each visit of "Menu" gives the connection watchdog its probing. Off unless the client
// executable switches it on, so that tests never send requests off the machine and a machine
// without internet does not end their sessions; watchdog tests switch it on with a local address.
struct ConnectivityWatchdog {
    bool probe = false;
};
ConnectivityWatchdog& ConnectivityWatchdogOf(engine::App& app);

}  // namespace content
