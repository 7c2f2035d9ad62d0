#include "game/app/GameConfiguration.h"

#include <cmath>
#include <limits>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/platform/Platform.h"
#include "game/app/Registration.h"

engine::Ref<GameConfiguration>& GameConfiguration::Instance() {
    return engine::App::Current().Instance<GameConfiguration>();
}

void GameConfiguration::Apply(const BuildConfiguration& config) {
    build_type = config.buildType;
    playStoreBuild = config.playStoreBuild;
    steamBuild = config.steamBuild;
}

int GameConfiguration::TargetFrameRateFor(double refreshRateHz) {
    // A headless run reports 0 Hz; a frame-rate target of 0 would mean a division by zero in the
    // loop's pacing, so it keeps a sensible rate instead. So does a ratio too large for an int (a
    // display cannot report one, and converting it would be undefined).
    if (!(refreshRateHz >= 1) || refreshRateHz >= static_cast<double>(std::numeric_limits<int>::max()))
        return kFallbackFrameRate;
    return static_cast<int>(std::trunc(refreshRateHz));
}

void GameConfiguration::Awake() {
    // The first configuration lives for the whole run; a scene that brings another drops it.
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    transform().SetParent(nullptr);
    app().DontDestroyOnLoad(gameObject());
    app().application().targetFrameRate =
        TargetFrameRateFor(app().screen().currentResolution.refreshRateRatio.value());
}

void GameConfiguration::Start() {
    auto* label = buildTypeText.Get();
    if (!label || Instance().Get() != this) return;
    if (build_type == BUILD_TYPE::DEVELOPER)
        label->text = "DEVELOPER BUILD";
    else if (build_type == BUILD_TYPE::TESTER)
        label->text = "TESTER BUILD";
}
