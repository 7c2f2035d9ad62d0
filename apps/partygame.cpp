// The game client: one App on the real clock, starting in the first scene, in a window with sound
// when there is a display, headless otherwise.
//
//   partygame [--frames N] [--data-dir DIR] [--config FILE] [--build-type TYPE] [--play-store] [--steam]
//             [--headless] [--screenshot FILE] [--mouse-as-touch] [--services-server URL] [--help]
//
// The options are described by ClientOptions::Usage. A bad option exits with status 2; a screenshot
// that cannot be taken or written exits with status 1.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/Content.h"
#include "content/matchmaking/MatchmakingContent.h"
#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/audio/output/SdlAudioDevice.h"
#include "engine/audio/output/WavFile.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/window/GameWindow.h"
#include "game/app/BuildConfiguration.h"
#include "game/app/ClientOptions.h"
#include "services/Services.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;  // set by SIGINT/SIGTERM; read by the loop

void OnSignal(int) {
    interrupted = 1;
}

// The window, its renderer and the sound output. The renderer is made once the window's GL context
// is current, and destroyed before it (members go in reverse order).
struct Desktop {
    engine::window::GameWindow window;
    std::unique_ptr<engine::gl::GlRenderer> renderer;
    engine::audio::SdlAudioDevice sound;

    explicit Desktop(engine::App& app) : window(app), sound(app) {}
};

// Opens the window, its renderer and sound; null (with one log line saying why) when there is no
// display or no usable OpenGL 4.5 context, and the client runs headless.
std::unique_ptr<Desktop> OpenDesktop(engine::App& app) {
    auto desktop = std::make_unique<Desktop>(app);
    std::string error;
    if (!desktop->window.Open("partygame", 1920, 1080, error)) {
        app.log().Info("no display (" + error + "): running headless");
        return nullptr;
    }
    desktop->renderer = std::make_unique<engine::gl::GlRenderer>(app);
    if (!desktop->renderer->Initialize()) {
        app.log().Info("no usable OpenGL 4.5 context: running headless");
        return nullptr;
    }
    (void)desktop->sound.Open();  // the game runs silent without an audio output
    return desktop;
}

bool WriteScreenshot(Desktop& desktop, const std::string& path) {
    // The model has not changed since the last frame was drawn, so drawing it again gives that
    // frame's picture in a buffer that can still be read (the presented one cannot).
    const int width = desktop.window.pixelWidth(), height = desktop.window.pixelHeight();
    desktop.renderer->RenderFrame(width, height);
    return engine::gl::WritePng(path, width, height, desktop.renderer->ReadPixels(width, height));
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
    options.servicesServer = PARTYGAME_SERVICES_SERVER;  // the build's default; the option overrides it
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
    // The services on a server when one is named; otherwise the game installs the embedded ones.
    if (!options.servicesServer.empty())
        services::Services::Install(app, services::ServicesOptions{.servicesServer = options.servicesServer});
    engine::audio::RegisterWavClips(app, PARTYGAME_SOUNDS_DIR);
    std::unique_ptr<Desktop> desktop;
    if (options.headless)
        app.log().Info("--headless: running without a window");
    else
        desktop = OpenDesktop(app);
    if (desktop) desktop->window.input().mouseAsTouch = options.mouseAsTouch;
    app.sceneManager().LoadScene(content::kFirstScene);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (long frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
        if (interrupted || app.application().quitRequested()) break;
        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        if (desktop) {
            desktop->window.PumpEvents();
            desktop->window.ApplySettings();
            desktop->sound.Queue(dt);  // the sound of the frame about to be stepped
        }
        app.Step(dt);
        if (desktop) {
            desktop->renderer->RenderFrame(desktop->window.pixelWidth(), desktop->window.pixelHeight());
            desktop->window.Present();
            desktop->window.WaitForNextFrame();
            continue;
        }
        // Pace the loop: the target frame rate, or 60 frames a second when uncapped and headless.
        int target = app.application().targetFrameRate;
        if (target <= 0) target = 60;
        std::this_thread::sleep_until(now + std::chrono::microseconds(1000000 / target));
    }
    int status = 0;
    if (!options.screenshot.empty()) {
        if (!desktop) {
            std::cerr << "--screenshot: no frame was drawn (running headless)\n";
            status = 1;
        } else if (!WriteScreenshot(*desktop, options.screenshot)) {
            std::cerr << "--screenshot: cannot write " << options.screenshot << "\n";
            status = 1;
        }
    }
    app.NotifyQuit();
    return status;
}
