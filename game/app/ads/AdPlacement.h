#pragma once

#include <string>

#include "engine/App.h"
#include "engine/log/Log.h"
#include "engine/platform/Application.h"
#include "game/app/ads/AdsInitializer.h"
#include "services/Advertising.h"

// What the three placement components share: the identifier for the platform, and loading once the
// advertising network is initialised (at once, or on AdsInitializer::onAdsInitialized).
namespace AdPlacement {

// The Android identifier on Android, the iPhone one on iPhone, otherwise `other`.
inline std::string IdFor(engine::App& app, const std::string& android, const std::string& iOS,
                         const std::string& other) {
    switch (app.application().platform) {
        case engine::RuntimePlatform::Android:
            return android;
        case engine::RuntimePlatform::IPhonePlayer:
            return iOS;
        default:
            return other;
    }
}

// Runs `load` now when the network is initialised, else when AdsInitializer reports it (the
// subscription is bound to `owner`).
template <class Load>
void LoadWhenReady(engine::App& app, const engine::Object* owner, Load load) {
    services::Advertising* ads = AdsInitializer::Network(app);
    if (ads && ads->IsInitialized()) {
        load();
        return;
    }
    if (AdsInitializer* initializer = AdsInitializer::Instance().Get())
        initializer->onAdsInitialized.Add(owner, load);
}

// Loads the placement; a failure is written to the log by `failureLine` (placement, kind, message).
template <class FailureLine>
void Load(engine::App& app, const engine::Object* owner, const std::string& placementId,
          FailureLine failureLine) {
    services::Advertising* ads = AdsInitializer::Network(app);
    if (!ads) return;
    ads->Load(placementId,
              services::AdLoadListener{
                  {},
                  [&app, failureLine](const std::string& placement, services::AdLoadError error,
                                      const std::string& message) {
                      app.log().Info(
                          failureLine(placement, std::string(services::AdLoadErrorName(error)), message));
                  }},
              owner);
}

// Shows the placement; a failure is logged, a completed show (whatever its state) runs `completed`.
template <class Completed>
void Show(engine::App& app, const engine::Object* owner, const std::string& placementId,
          Completed completed) {
    services::Advertising* ads = AdsInitializer::Network(app);
    if (!ads) return;
    ads->Show(
        placementId,
        services::AdShowListener{
            {},
            {},
            [&app](const std::string& placement, services::AdShowError error, const std::string& message) {
                app.log().Info("Error showing Ad Unit " + placement + ": " +
                               std::string(services::AdShowErrorName(error)) + " - " + message);
            },
            completed},
        owner);
}

}  // namespace AdPlacement
