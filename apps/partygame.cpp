// The game client: one App on the real clock, starting in the first scene.
//
//   partygame [--frames N] [--data-dir DIR] [--config FILE] [--build-type TYPE] [--play-store] [--steam]
//             [--help]
//
// The options are described by ClientOptions::Usage. A bad option exits with status 2.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "content/Content.h"
#include "content/matchmaking/MatchmakingContent.h"
#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "game/app/BuildConfiguration.h"
#include "game/app/ClientOptions.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;  // set by SIGINT/SIGTERM; read by the loop

void OnSignal(int) {
    interrupted = 1;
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
    ClientOptions options;
    if (!ClientOptions::Parse(rest, options, error)) {
        std::cerr << error << "\n" << ClientOptions::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << ClientOptions::Usage();
        return 0;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    engine::App app{engine::AppOptions{.name = "client", .dataDir = options.dataDir}};
    engine::App::Scope scope(app);
    content::ConnectivityWatchdogOf(app).probe = true;  // the real client watches its connection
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
