#pragma once

#include <string>
#include <vector>

// The client's own command-line options, read after BuildConfiguration has taken the build options.
struct ClientOptions {
    long frames = 0;            // frames to run before exiting; 0 runs until quit or interrupted
    std::string dataDir;        // the user data folder; empty: the platform's
    bool help = false;          // print the usage and exit
    bool headless = false;      // run without a window even when a display is there
    std::string screenshot;     // write the last frame drawn to this PNG file; empty: none
    bool mouseAsTouch = false;  // the primary mouse button acts as a finger (trying touch controls)
    // The services server's URL ("http://host:port" or "https://..."); empty: the embedded back end.
    std::string servicesServer;

    // The usage text of every option, the build options included (ends with a newline).
    static const char* Usage();

    // Reads `args` into `out`. Returns false with a message naming the option on an unknown
    // argument, a missing value (an empty file name included), a frame count that is not a whole number
    // from 0 to the largest `long`, or a services server that is not an http:// or https:// URL.
    [[nodiscard]] static bool Parse(const std::vector<std::string>& args, ClientOptions& out,
                                    std::string& error);
};
