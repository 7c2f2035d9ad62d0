/*
 * Answers advertising requests with a NotSupported failure. Each request moves the listener's
 * failure callback into a closure and posts it to the main-thread queue, so the caller returns
 * before its callback runs. The owner is checked when the closure runs, not when it is posted.
 */
#include "services/desktop/DesktopAdvertising.h"

#include "engine/App.h"
#include "services/CallbackOwner.h"

namespace services {

namespace {
constexpr const char* NotSupportedMessage = "Advertising is not supported on this platform.";
}

DesktopAdvertising::DesktopAdvertising(engine::App& app) : queue_(app.mainThreadQueue()) {}

void DesktopAdvertising::Initialize(const std::string&, bool, AdInitializationListener listener,
                                    const engine::Object* owner) {
    // With no failure callback there is nothing to report, so nothing is queued.
    if (!listener.onFailed) return;
    // The raw owner pointer is wrapped now and tested later: an owner destroyed in between has its
    // callback dropped.
    queue_->Post([owner = CallbackOwner(owner), fn = std::move(listener.onFailed)] {
        if (owner.Alive()) fn(AdInitializationError::NotSupported, NotSupportedMessage);
    });
}

void DesktopAdvertising::LoadBanner(const std::string&, BannerLoadListener listener,
                                    const engine::Object* owner) {
    if (!listener.onError) return;
    queue_->Post([owner = CallbackOwner(owner), fn = std::move(listener.onError)] {
        if (owner.Alive()) fn(NotSupportedMessage);
    });
}

void DesktopAdvertising::Load(const std::string& placementId, AdLoadListener listener,
                              const engine::Object* owner) {
    if (!listener.onFailed) return;
    // The placement id is copied because the caller's string may be gone by then.
    queue_->Post([owner = CallbackOwner(owner), fn = std::move(listener.onFailed), placementId] {
        if (owner.Alive()) fn(placementId, AdLoadError::NotSupported, NotSupportedMessage);
    });
}

void DesktopAdvertising::Show(const std::string& placementId, AdShowListener listener,
                              const engine::Object* owner) {
    if (!listener.onFailed) return;
    queue_->Post([owner = CallbackOwner(owner), fn = std::move(listener.onFailed), placementId] {
        if (owner.Alive()) fn(placementId, AdShowError::NotSupported, NotSupportedMessage);
    });
}

}  // namespace services
