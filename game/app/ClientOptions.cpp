/*
 * Parses the options that steer a single run of the client and holds their usage text. Parse makes
 * one pass from left to right, writes each accepted option into `out` and stops at the first
 * error, leaving the earlier ones set. It refuses the build options, although Usage lists them, so
 * BuildConfiguration::ParseArguments has to take those out first.
 */
#include "game/app/ClientOptions.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace {

bool IsServicesUrl(const std::string& url) {
    for (std::string_view scheme : {"http://", "https://"})
        if (url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0) return true;
    return false;
}

}  // namespace

const char* ClientOptions::Usage() {
    return "usage: partygame [--frames N] [--data-dir DIR] [--config FILE] [--build-type TYPE]"
           " [--play-store] [--steam] [--headless] [--screenshot FILE] [--mouse-as-touch]"
           " [--services-server URL] [--help]\n"
           "  --frames N           run N frames and exit (0: until quit or interrupted)\n"
           "  --data-dir DIR       the user data folder (preferences, local data)\n"
           "  --config FILE        read the build options from FILE (key = value lines)\n"
           "  --build-type TYPE    PRODUCTION, TESTER or DEVELOPER\n"
           "  --play-store         phone-store build\n"
           "  --steam              desktop-store build\n"
           "  --headless           run without a window even when there is a display\n"
           "  --screenshot FILE    write the last frame drawn to FILE as a PNG image\n"
           "  --mouse-as-touch     the primary mouse button acts as a finger on a touch screen\n"
           "  --services-server URL  the services server (http://HOST:PORT or https://...) in place of\n"
           "                       the services on this machine\n"
           "  --help               print this text and exit\n";
}

bool ClientOptions::Parse(const std::vector<std::string>& args, ClientOptions& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Looks at the next argument without consuming it; null means `arg` is the last one. Each
        // branch that uses the value must also advance `i`, or the value would be parsed as an
        // option in the next round.
        const std::string* value = i + 1 < args.size() ? &args[i + 1] : nullptr;
        // Parsing goes on after --help, so a bad argument later in the line still makes the call
        // fail.
        if (arg == "--help") {
            out.help = true;
        } else if (arg == "--frames") {
            long frames = 0;
            const char* end = value ? value->data() + value->size() : nullptr;
            // from_chars refuses signs, blanks and values beyond the range of `long`.
            const auto [ptr, ec] = value ? std::from_chars(value->data(), end, frames)
                                         : std::from_chars_result{nullptr, std::errc::invalid_argument};
            // Each test catches a different input: "10x" stops the parser at the 'x', so ptr !=
            // end; a number too large for `long` sets ec; "-5" parses for a signed type and is
            // stopped by frames < 0. An empty value sets ec as well.
            if (!value || ec != std::errc() || ptr != end || frames < 0) {
                error = "--frames needs a whole number of frames from 0 to " +
                        std::to_string(std::numeric_limits<long>::max());
                return false;
            }
            out.frames = frames;
            ++i;
        } else if (arg == "--data-dir") {
            if (!value || value->empty()) {
                error = "--data-dir needs a folder";
                return false;
            }
            out.dataDir = *value;
            ++i;
        } else if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--mouse-as-touch") {
            out.mouseAsTouch = true;
        } else if (arg == "--screenshot") {
            if (!value || value->empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
            out.screenshot = *value;
            ++i;
        } else if (arg == "--services-server") {
            if (!value || !IsServicesUrl(*value)) {
                error = "--services-server needs a URL starting with http:// or https://";
                return false;
            }
            out.servicesServer = *value;
            ++i;
        } else {
            error = "unknown argument: " + arg;
            return false;
        }
    }
    return true;
}
