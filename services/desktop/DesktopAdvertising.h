#pragma once

#include <memory>

#include "services/Advertising.h"

namespace engine {
class App;
class MainThreadQueue;
}  // namespace engine

namespace services {

// Advertising on the desktop build: not supported. Every request reports NotSupported through its
// listener, from the main-thread queue (never from inside the call).
class DesktopAdvertising : public Advertising {
public:
    explicit DesktopAdvertising(engine::App& app);

    bool IsSupported() const override { return false; }
    bool IsInitialized() const override { return false; }
    void Initialize(const std::string& gameId, bool testMode, AdInitializationListener listener,
                    const engine::Object* owner) override;
    void SetBannerPosition(BannerPosition) override {}
    void LoadBanner(const std::string& placementId, BannerLoadListener listener,
                    const engine::Object* owner) override;
    void ShowBanner(const std::string&, BannerShowListener, const engine::Object*) override {}
    void HideBanner(bool) override {}
    void Load(const std::string& placementId, AdLoadListener listener, const engine::Object* owner) override;
    void Show(const std::string& placementId, AdShowListener listener, const engine::Object* owner) override;

private:
    std::shared_ptr<engine::MainThreadQueue> queue_;
};

}  // namespace services
