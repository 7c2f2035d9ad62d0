#pragma once

// Command-line pieces the services server and the relay share.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servercommandline {

// A whole number or decimal that is all of `text`.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end;
}

// "HOST:PORT" with a port of 0 to 65535.
inline bool ParseEndpoint(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    unsigned value = 0;
    if (colon == std::string::npos || colon == 0 ||
        !ParseNumber(std::string_view(text).substr(colon + 1), value) || value > 65535)
        return false;
    host = text.substr(0, colon);
    port = uint16_t(value);
    return true;
}

// The database of --database, else of PARTYGAME_DATABASE_URL; false, with `error` set, when neither
// names one. The connection string may hold a password, so it is never printed.
inline bool ResolveDatabase(std::string& database, std::string& error) {
    if (database.empty()) {
        const char* fromEnvironment = std::getenv("PARTYGAME_DATABASE_URL");
        if (fromEnvironment != nullptr) database = fromEnvironment;
    }
    if (database.empty()) {
        error = "no database: give --database or set PARTYGAME_DATABASE_URL";
        return false;
    }
    return true;
}

// Parses the program's arguments into `options` with `parse(args, options, error)`. Returns the exit
// code when the program ends here: 2 after printing the error and the usage, 0 after printing the
// usage for --help; nothing when it goes on.
template <class Options, class Parse>
std::optional<int> ExitCodeBeforeStart(int argc, char** argv, Options& options, Parse&& parse,
                                       const char* usage) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (!parse(args, options, error)) {
        std::cerr << error << "\n" << usage;
        return 2;
    }
    if (options.help) {
        std::cout << usage;
        return 0;
    }
    return std::nullopt;
}

}  // namespace servercommandline
