/*
 * Brings up the advertising network from the one registered instance and announces success through
 * onAdsInitialized, which the placement components wait for when they start before the network is
 * ready.
 */
#include "game/app/ads/AdsInitializer.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "game/app/Registration.h"
#include "services/Services.h"

engine::Ref<AdsInitializer>& AdsInitializer::Instance() {
    return engine::App::Current().Instance<AdsInitializer>();
}

services::Advertising* AdsInitializer::Network(engine::App& app) {
    services::Services* services = services::Services::Find(app);
    return services ? &services->Ads() : nullptr;
}

void AdsInitializer::Awake() {
    // A rejected copy must leave here, before it starts the network or marks its dying object to
    // survive scene loads.
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    InitializeAds();
    app().DontDestroyOnLoad(gameObject());
}

void AdsInitializer::InitializeAds() {
    // The same game on every platform.
    _gameId = _androidGameId;
    services::Advertising* ads = Network(app());
    // On these early exits the event is not raised from here, which is why LoadWhenReady tests
    // IsInitialized before subscribing.
    if (!ads || ads->IsInitialized() || !ads->IsSupported()) return;
    ads->Initialize(
        _gameId, _testMode,
        services::AdInitializationListener{
            [this] {
                app().log().Info("Advertising initialization complete.");
                onAdsInitialized.Raise();
            },
            [this](services::AdInitializationError error, const std::string& message) {
                app().log().Info(std::string(services::AdInitializationErrorName(error)) + " - " + message);
            }},
        this);
}
