#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace services {
class Advertising;
}

// Starts the advertising network once per run. The first instance registers and survives scene
// loads; a later copy destroys its own object.
class AdsInitializer : public engine::Behaviour {
public:
    static engine::Ref<AdsInitializer>& Instance();

    bool _testMode = true;
    std::string _androidGameId;
    std::string _iOSGameId;
    std::string _gameId;  // the identifier used
    engine::Event<> onAdsInitialized;

    void Awake() override;
    void InitializeAds();

    // The App's advertising network, or null without online services.
    static services::Advertising* Network(engine::App& app);
};
