// The game client: one App on the real clock, starting in the first scene.
//
//   partygame [--frames N] [--data-dir DIR] [--config FILE] [--build-type TYPE] [--play-store] [--steam]
//
// --frames N runs N frames and exits (0 or absent: run until quit or interrupted).
// --data-dir DIR is the user data folder (preferences, local data).
// The build options choose the build configuration (PRODUCTION and no store by default).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "content/Content.h"
#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "game/app/BuildConfiguration.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;  // set by SIGINT/SIGTERM; read by the loop

void OnSignal(int) {
    interrupted = 1;
}

struct Options {
    long frames = 0;
    std::string dataDir;
};

bool ParseArgs(const std::vector<std::string>& args, Options& out) {
    const int argc = int(args.size());
    for (int i = 0; i < argc; ++i) {
        const std::string& arg = args[size_t(i)];
        auto value = [&]() -> const char* { return i + 1 < argc ? args[size_t(++i)].c_str() : nullptr; };
        if (arg == "--frames") {
            const char* v = value();
            char* end = nullptr;
            if (!v || (out.frames = std::strtol(v, &end, 10), *end != '\0') || out.frames < 0) {
                std::cerr << "--frames needs a whole number of frames\n";
                return false;
            }
        } else if (arg == "--data-dir") {
            const char* v = value();
            if (!v || !*v) {
                std::cerr << "--data-dir needs a folder\n";
                return false;
            }
            out.dataDir = v;
        } else {
            std::cerr
                << "unknown argument: " << arg
                << "\nusage: partygame [--frames N] [--data-dir DIR] [--config FILE] [--build-type TYPE]"
                   " [--play-store] [--steam]\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc), rest;
    BuildConfiguration build;
    std::string error;
    if (!BuildConfiguration::ParseArguments(args, build, rest, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    Options options;
    if (!ParseArgs(rest, options)) return 2;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    engine::App app{engine::AppOptions{.name = "client", .dataDir = options.dataDir}};
    engine::App::Scope scope(app);
    BuildConfiguration::Current() = build;
    content::RegisterContent(app);
    app.sceneManager().LoadScene(content::kFirstScene);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (long frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (interrupted || app.application().quitRequested()) break;
        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        app.Step(dt);
        // Pace the loop: the target frame rate, or 60 frames a second when uncapped and headless.
        int target = app.application().targetFrameRate;
        if (target <= 0) target = 60;
        std::this_thread::sleep_until(now + std::chrono::microseconds(1000000 / target));
    }
    app.NotifyQuit();
    return 0;
}
