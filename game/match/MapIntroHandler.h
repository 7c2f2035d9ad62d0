#pragma once

#include <vector>

#include "engine/Coroutine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/camera/FreeLookCamera.h"

// A map's intro fly-through, local to each peer: two cameras take turns at the view points (the
// direct children of MapIntroViewsParent, in child order), blending from one to the next, and the
// intro ends a second after the last. With n view points it lasts about
// (n - 1) x CameraTransitionTime + 1 seconds.
class MapIntroHandler : public engine::Behaviour {
public:
    static engine::Ref<MapIntroHandler>& Instance();

    engine::Ref<engine::GameObject> MapIntroViewsParent;
    engine::Ref<engine::FreeLookCamera> cinecam1;
    engine::Ref<engine::FreeLookCamera> cinecam2;
    float CameraTransitionTime = 3;
    bool startIntroOnAwake = true;
    std::vector<engine::Ref<engine::GameObject>> MapIntroViews;
    bool InIntro = false;

    void StartIntro();
    // Stops the intro: InIntro cleared, both cameras off.
    void EndIntro();

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Coroutine RunIntro();

    engine::CoroutineHandle introRoutine_;
};
