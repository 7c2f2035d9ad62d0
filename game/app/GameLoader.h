#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/Ref.h"
#include "engine/render/RenderFeature.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"

// The sign-in scene's loader: waits for the sign-in and the cloud data, showing "LOADING" between
// the two, then loads "Menu". The first instance registers. Ambient occlusion starts switched off
// on every quality level; the graphics settings switch it back on when the player chose it.
class GameLoader : public engine::Behaviour {
public:
    static constexpr const char* LOADING_TEXT = "LOADING";

    static engine::Ref<GameLoader>& Instance();

    engine::Ref<View> loadingPanel;
    engine::Ref<engine::Text> loadingText;
    // The ambient-occlusion feature of each quality level.
    std::vector<std::shared_ptr<engine::RenderFeature>> SSAO;
    bool isSignedIn = false;
    bool isDataLoaded = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowLoadingScreen(const std::string& loadingString, bool forceShow = false);
    void HideLoadingScreen(bool forceHide = false);

private:
    engine::Coroutine Boot();
};
