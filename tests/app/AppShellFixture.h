/*
 * Gives app tests a client App on a fixed screen size, advanced by explicit steps with a given
 * frame time. Helpers tap keys and build closed panels under one shared canvas, and a spy hooks
 * into such a panel's view to count its callbacks.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/app/ui/View.h"
#include "tests/support/TempDir.h"

namespace apptest {

// One client App, current for the test, on a 1920 x 1080 screen.
struct AppShellFixture : ::testing::Test {
    // Must stay ahead of app, which takes its path: members are built in this order and destroyed
    // in reverse, so the directory outlives the app.
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "client", .dataDir = dir.path()}};
    engine::App::Scope scope{app};

    AppShellFixture() {
        app.screen().width = 1920;
        app.screen().height = 1080;
    }

    void Step(int frames = 1, float dt = 0.02f) {
        for (int i = 0; i < frames; ++i) app.Step(dt);
    }
    // Rounds up to whole frames: 0.05 s at 0.02 runs three. The 1e-4 slack absorbs float error in
    // the summed t, so 0.5 s runs 25 steps and not a 26th.
    void StepFor(float seconds, float dt = 0.02f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) app.Step(dt);
    }
    // Presses a key for one frame and releases it in the next.
    void Press(engine::KeyCode key) {
        app.input().SetKey(key, true);
        app.Step(0.02f);
        app.input().SetKey(key, false);
        app.Step(0.02f);
    }

    // Created on first use and then reused, so every panel from MakeView has the same parent.
    engine::GameObject& Canvas() {
        if (!canvas) {
            canvas = &app.CreateGameObject("Canvas");
            canvas->AddComponent<engine::RectTransform>();
        }
        return *canvas;
    }

    // A closed 800 x 600 panel with a canvas group and a first child "Content".
    View& MakeView(const std::string& name, View::Animations type = View::Animations::NONE,
                   bool pushToStack = false) {
        engine::GameObject& panel = app.CreateGameObject(name, &Canvas().transform());
        panel.AddComponent<engine::RectTransform>().SetSizeDelta({800, 600});
        panel.AddComponent<engine::CanvasGroup>();
        engine::GameObject& content = app.CreateGameObject("Content", &panel.transform());
        content.AddComponent<engine::RectTransform>().SetSizeDelta({400, 300});
        View& view = panel.AddComponent<View>();
        view.animationType = type;
        view.pushToStack = pushToStack;
        panel.SetActive(false);
        return view;
    }

    engine::GameObject* canvas = nullptr;
};

// Counts a view's callbacks and event lists.
struct ViewSpy {
    int onOpen = 0, onClose = 0, onOpenAction = 0, whileOpen = 0, whileClose = 0;
    // The lambdas hold this, so the spy must stay in place, uncopied, for as long as the view may
    // call them. The two assignments replace callbacks set earlier, while the Add calls leave
    // existing listeners alone.
    explicit ViewSpy(View& view) {
        view.onOpen = [this] { ++onOpen; };
        view.onClose = [this] { ++onClose; };
        view.onOpenAction.Add([this] { ++onOpenAction; });
        view.whileOpenAction.Add([this] { ++whileOpen; });
        view.whileCloseAction.Add([this] { ++whileClose; });
    }
};

}  // namespace apptest
