#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The player build the App runs as.
enum class RuntimePlatform { WindowsPlayer, OSXPlayer, LinuxPlayer, Android, IPhonePlayer, WebGLPlayer };

// The kind of device, as settings screens need it (desktop-only options, touch layouts).
enum class DeviceType { Unknown, Handheld, Console, Desktop };

// The App's application state: which platform it is, its version text, its frame-rate target, focus,
// and the requests that leave the game (quit, open a web address). Main thread only.
class Application {
public:
    // The platform this program was built for; tests may set another.
    static RuntimePlatform BuildPlatform();

    RuntimePlatform platform = BuildPlatform();
    // Version text of the build, shown on screens and sent to services.
    std::string version = "1.0.0";
    // Frames per second the loop aims for; -1 (or any value <= 0) leaves the rate uncapped. Vertical
    // sync, when on, takes precedence.
    int targetFrameRate = -1;
    // The window has input focus. The back end writes it.
    bool isFocused = true;
    // Keep running frames while not focused.
    bool runInBackground = false;

    // Android and iPhone.
    bool isMobilePlatform() const;
    // Handheld on mobile platforms, Desktop elsewhere.
    DeviceType deviceType() const;

    // Asks the game loop to stop after the current frame. Idempotent.
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Asks the platform to open a web address in the browser. Only http:// and https:// addresses
    // without spaces or control characters are accepted, so that a back end may hand the text to the
    // system's opener without it being read as options or a command. An accepted address is recorded
    // as lastOpenedURL and passed to urlOpener when one is set. Returns whether it was accepted.
    bool OpenURL(std::string_view url);
    const std::string& lastOpenedURL() const { return lastOpenedURL_; }

    // Installed by a desktop back end to really open addresses; empty by default (tests, headless).
    std::function<void(const std::string& url)> urlOpener;

    // True for an http:// or https:// address (scheme in any case) with no space or control character.
    static bool IsWebAddress(std::string_view url);

private:
    bool quitRequested_ = false;
    std::string lastOpenedURL_;
};

}  // namespace engine
