/*
 * Turns command-line options and "key = value" files into one settings struct that is kept per
 * App. ParseArguments walks the arguments, hands a --config path to ReadFile and passes on what it
 * does not know in `rest`; ReadFile checks the path, loads a bounded amount of text and parses it
 * line by line. Both write straight into `out`, so a later setting overwrites an earlier one and
 * an error leaves the earlier writes in place.
 */
#include "game/app/BuildConfiguration.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/App.h"
#include "engine/platform/Application.h"

namespace {

// The result is a view into `s`, valid only as long as the text behind it. Stripping '\r' matters
// because ReadFile opens in binary mode, so a CRLF line arrives as "steam_build = 1\r".
std::string_view Trim(std::string_view s) {
    const char* space = " \t\r\n";
    size_t begin = s.find_first_not_of(space);
    if (begin == std::string_view::npos) return {};
    size_t end = s.find_last_not_of(space);
    return s.substr(begin, end - begin + 1);
}

// Matching is exact and case-sensitive: "True" is refused. On false `out` keeps its previous
// value.
bool ParseFlag(std::string_view text, bool& out) {
    if (text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

}  // namespace

BuildConfiguration& BuildConfiguration::Current() {
    return engine::App::Current().Slot<BuildConfiguration>();
}

bool BuildConfiguration::ParseBuildType(std::string_view text, BuildType& out) {
    if (text == "PRODUCTION" || text == "0") {
        out = BuildType::PRODUCTION;
    } else if (text == "TESTER" || text == "1") {
        out = BuildType::TESTER;
    } else if (text == "DEVELOPER" || text == "2") {
        out = BuildType::DEVELOPER;
    } else {
        return false;
    }
    return true;
}

bool BuildConfiguration::ReadFile(const std::string& path, BuildConfiguration& out, std::string& error) {
    const std::string what = "build configuration " + path;
    // Checked before opening: reading a folder yields nothing, and a device or pipe may never end.
    std::error_code ec;
    // The error_code overload reports failure without throwing. status() follows symbolic links,
    // so a link to a folder is judged as a folder.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot read " + what;
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        error = what + " is a folder, not a file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = what + " is not a regular file";
        return false;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot read " + what;
        return false;
    }
    // At most one byte past the limit is read: enough to tell that the file is too large.
    std::string content(kMaxFileBytes + 1, '\0');
    // A file shorter than the buffer leaves the stream in a failed state, which is normal here;
    // gcount() tells how many bytes really arrived, and the resize drops the unused zeros.
    stream.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(stream.gcount()));
    if (content.size() > kMaxFileBytes) {
        error = what + " is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB";
        return false;
    }
    std::istringstream file(content);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::string_view text = line;
        // The comment is cut before the key and value are split, so a value cannot contain '#'.
        if (size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
        text = Trim(text);
        if (text.empty()) continue;
        // Only the first '=' separates, so a web address keeps any '=' in its query: "k = a?b=c"
        // gives the value "a?b=c".
        size_t eq = text.find('=');
        std::string where = path + ":" + std::to_string(number);
        if (eq == std::string_view::npos) {
            error = where + ": expected key = value";
            return false;
        }
        std::string_view key = Trim(text.substr(0, eq));
        std::string_view value = Trim(text.substr(eq + 1));
        bool ok = false;
        if (key == "build_type") {
            ok = ParseBuildType(value, out.buildType);
        } else if (key == "play_store_build") {
            ok = ParseFlag(value, out.playStoreBuild);
        } else if (key == "steam_build") {
            ok = ParseFlag(value, out.steamBuild);
        } else if (key == "webhook_url" || key == "connectivity_probe_url") {
            ok = engine::Application::IsWebAddress(value);
            // The address is stored only after it passes the check, so a refused one leaves the
            // previous setting alone.
            if (ok) (key == "webhook_url" ? out.webhookUrl : out.connectivityProbeUrl) = std::string(value);
        } else {
            error = where + ": unknown key '" + std::string(key) + "'";
            return false;
        }
        if (!ok) {
            error = where + ": bad value for " + std::string(key);
            return false;
        }
    }
    return true;
}

bool BuildConfiguration::ParseArguments(const std::vector<std::string>& args, BuildConfiguration& out,
                                        std::vector<std::string>& rest, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--config" || arg == "--build-type") {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // Advancing `i` consumes the value, so the loop does not read it again as an option.
            // It is taken whatever it looks like: "--config --steam" tries to open a file named
            // "--steam".
            const std::string& value = args[++i];
            if (arg == "--config") {
                // The file changes only the keys it names, at this point in the order: with
                // "steam_build = false" in the file, "--steam --config FILE" ends false and
                // "--config FILE --steam" ends true.
                if (!ReadFile(value, out, error)) return false;
            } else if (!ParseBuildType(value, out.buildType)) {
                error = "--build-type must be PRODUCTION, TESTER or DEVELOPER";
                return false;
            }
        } else if (arg == "--play-store") {
            out.playStoreBuild = true;
        } else if (arg == "--steam") {
            out.steamBuild = true;
        } else {
            rest.push_back(arg);
        }
    }
    return true;
}
