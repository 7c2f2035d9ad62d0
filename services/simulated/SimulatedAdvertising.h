#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "services/Advertising.h"

namespace engine {
class App;
}

namespace services {

struct SimulatedAdvertisingOptions {
    // Seconds of unscaled App time that initialisation, loads and a show take.
    float delaySeconds = 0.5f;
    // How every show ends.
    AdShowCompletionState completion = AdShowCompletionState::Completed;
    // Placements (and the banner, by its id) whose loads fail with NoFill.
    std::set<std::string> unfilledPlacements;
};

// A stand-in advertising network for tests and the test-mode setting: it initialises, loads and
// plays placements after a delay on the App's clock and reports through the listeners, without
// showing anything. A show needs a loaded placement and consumes it; one show runs at a time.
class SimulatedAdvertising : public Advertising {
public:
    SimulatedAdvertising(engine::App& app, SimulatedAdvertisingOptions options = {});

    bool IsSupported() const override { return true; }
    bool IsInitialized() const override;
    void Initialize(const std::string& gameId, bool testMode, AdInitializationListener listener,
                    const engine::Object* owner) override;
    void SetBannerPosition(BannerPosition position) override;
    void LoadBanner(const std::string& placementId, BannerLoadListener listener,
                    const engine::Object* owner) override;
    void ShowBanner(const std::string& placementId, BannerShowListener listener,
                    const engine::Object* owner) override;
    void HideBanner(bool destroy) override;
    void Load(const std::string& placementId, AdLoadListener listener, const engine::Object* owner) override;
    void Show(const std::string& placementId, AdShowListener listener, const engine::Object* owner) override;

    // What a test can look at.
    bool IsBannerShowing() const;
    BannerPosition bannerPosition() const;
    const std::string& gameId() const;

private:
    struct State;
    // Runs `fn` on the main thread after the delay (or in the next frame with `immediate`), unless
    // this object is gone by then.
    void Later(std::function<void(State&)> fn, bool immediate = false);

    engine::App& app_;
    SimulatedAdvertisingOptions options_;
    std::shared_ptr<State> state_;
};

}  // namespace services
