/*
 * Plays a map's opening camera tour as a coroutine and publishes its progress in InIntro, which
 * MapManager's host setup polls before going on. StartIntro raises the flag and launches RunIntro;
 * EndIntro, reached at the end of the tour or called from outside, lowers it and turns both
 * cameras off. introRoutine_ holds the running tour so that a restart or an early end can stop it.
 */
#include "game/match/MapIntroHandler.h"

#include "engine/App.h"
#include "engine/Transform.h"
#include "game/app/Registration.h"
#include "game/match/NetworkGameManager.h"

engine::Ref<MapIntroHandler>& MapIntroHandler::Instance() {
    return engine::App::Current().Instance<MapIntroHandler>();
}

void MapIntroHandler::Awake() {
    // A duplicate that lost the registration must not start a second tour.
    if (!RegisterInstance(*this, InstancePolicy::FirstWins).isInstance) return;
    // A map loaded while the previous round still counts as started has no intro.
    const NetworkGameManager* match = NetworkGameManager::Instance().Get();
    if (startIntroOnAwake && !(match && match->isGameStarted)) StartIntro();
}

void MapIntroHandler::OnDestroy() {
    engine::Ref<MapIntroHandler>& instance = app().Instance<MapIntroHandler>();
    if (instance.Get() == this) instance = {};
}

void MapIntroHandler::StartIntro() {
    InIntro = true;
    // A restart stops the earlier tour first, or two routines would switch the same cameras
    // against each other.
    if (introRoutine_) StopCoroutine(introRoutine_);
    introRoutine_ = StartCoroutine(RunIntro());
}

void MapIntroHandler::EndIntro() {
    // A tour left running would enable a camera again at its next view point.
    if (introRoutine_) StopCoroutine(introRoutine_);
    introRoutine_ = {};
    InIntro = false;
    if (engine::FreeLookCamera* cam = cinecam1.Get()) cam->SetEnabled(false);
    if (engine::FreeLookCamera* cam = cinecam2.Get()) cam->SetEnabled(false);
}

engine::Coroutine MapIntroHandler::RunIntro() {
    MapIntroViews.clear();
    if (engine::GameObject* parent = MapIntroViewsParent.Get()) {
        engine::Transform& views = parent->transform();
        for (int i = 0; i < views.childCount(); ++i)
            MapIntroViews.emplace_back(views.GetChild(i)->gameObject());
    }
    co_await engine::WaitForEndOfFrame();
    bool firstCamera = true;
    for (size_t i = 0; i < MapIntroViews.size(); ++i) {
        // With three view points the cameras go 1, 2, 1, and with a transition time of 3 the tour
        // takes about 3 + 3 + 1 = 7 seconds.
        engine::FreeLookCamera* current = (firstCamera ? cinecam1 : cinecam2).Get();
        engine::FreeLookCamera* other = (firstCamera ? cinecam2 : cinecam1).Get();
        if (current) {
            current->lookAt = MapIntroViews[i];
            current->follow = MapIntroViews[i];
            current->SetEnabled(true);
        }
        if (other) other->SetEnabled(false);
        // The wait lets the blend to this view finish before the other camera, which it blends
        // from, is moved on. The first view has nothing to blend from.
        if (i > 0) co_await engine::WaitForSeconds(CameraTransitionTime);
        co_await engine::WaitForEndOfFrame();
        firstCamera = !firstCamera;
    }
    co_await engine::WaitForSecondsRealtime(1);
    // Cleared before EndIntro, which would otherwise stop the very coroutine that is calling it.
    introRoutine_ = {};
    EndIntro();
}
