#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"
#include "game/app/BuildConfiguration.h"

// The persistent build configuration, placed in the first scene. The first instance registers,
// survives scene loads and sets the frame-rate target; later instances remove their own object.
class GameConfiguration : public engine::Behaviour {
public:
    using BUILD_TYPE = BuildConfiguration::BuildType;

    // Frame rate used when the display reports no refresh rate (no display).
    static constexpr int kFallbackFrameRate = 60;

    static engine::Ref<GameConfiguration>& Instance();

    bool playStoreBuild = false;
    bool steamBuild = false;
    BUILD_TYPE build_type = BUILD_TYPE::PRODUCTION;
    engine::Ref<engine::Text> buildTypeText;  // the build label of the first scene

    bool isPlayStoreBuild() const { return playStoreBuild; }
    void SetPlayStoreBuild(bool value) { playStoreBuild = value; }
    bool isSteamBuild() const { return steamBuild; }
    void SetSteamBuild(bool value) { steamBuild = value; }
    BUILD_TYPE buildType() const { return build_type; }
    void SetBuildType(BUILD_TYPE value) { build_type = value; }

    // Takes the three settings from a build configuration.
    void Apply(const BuildConfiguration& config);

    void Awake() override;
    // The label shows "DEVELOPER BUILD" or "TESTER BUILD"; a production build keeps the scene text.
    void Start() override;

    // The display's refresh rate truncated to whole hertz (59.94 gives 59); the fallback when the
    // display reports none.
    static int TargetFrameRateFor(double refreshRateHz);
};
