#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Which build this client is: its build type and store flags. The executable reads it from its
// command line or a configuration file and stores it in the App before the first scene is built;
// the first scene's GameConfiguration takes its settings from there.
struct BuildConfiguration {
    enum class BuildType { PRODUCTION = 0, TESTER = 1, DEVELOPER = 2 };

    BuildType buildType = BuildType::PRODUCTION;
    bool playStoreBuild = false;
    bool steamBuild = false;
    // Where lobby announcements are posted; it carries the channel's access token, so it is
    // supplied at deployment and never built in (empty: no announcements).
    std::string webhookUrl;
    // The address the connection watchdog probes (empty: the watchdog's default).
    std::string connectivityProbeUrl;

    // The current App's configuration (PRODUCTION, no store, until something sets it).
    static BuildConfiguration& Current();

    // A configuration is a few short lines; anything larger is not one.
    static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

    // Reads a configuration file of "key = value" lines ('#' starts a comment):
    //   build_type = PRODUCTION | TESTER | DEVELOPER   (or 0, 1, 2)
    //   play_store_build = true | false                (or 1, 0)
    //   steam_build = true | false
    //   webhook_url = https://...                      (lobby announcements)
    //   connectivity_probe_url = https://...           (connection watchdog)
    // Unknown keys and bad values are errors (the message names the line). A path that is not a
    // regular file (a folder, a device, a pipe) or a file over kMaxFileBytes is refused before
    // anything is read. Returns false on error; `out` then keeps the values read before the bad line.
    [[nodiscard]] static bool ReadFile(const std::string& path, BuildConfiguration& out, std::string& error);

    // Takes the build options out of a command line, leaving the others in `rest` in order:
    //   --config FILE        read FILE as above (later options override it)
    //   --build-type TYPE    PRODUCTION, TESTER or DEVELOPER
    //   --play-store         phone-store build
    //   --steam              desktop-store build
    // Returns false with a message on a missing or bad value.
    [[nodiscard]] static bool ParseArguments(const std::vector<std::string>& args, BuildConfiguration& out,
                                             std::vector<std::string>& rest, std::string& error);

    // "PRODUCTION" -> PRODUCTION etc. (also the numbers 0, 1, 2); false for anything else.
    static bool ParseBuildType(std::string_view text, BuildType& out);
};
