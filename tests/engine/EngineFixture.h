#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TempDir.h"

namespace enginetest {

// One App in its own data folder, current for the test. `witness` is what the test records into
// (journals, seen notifications): it is built before the App and outlives it, because the App's
// teardown still runs OnDisable and OnDestroy handlers.
template <class Witness = std::vector<std::string>>
struct AppTest : ::testing::Test {
    Witness witness{};
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "test", .dataDir = dir.path()}};
    engine::App::Scope scope{app};
};

// An App with an 800 x 600 screen and a root canvas, for the UI tests.
template <class Witness = std::vector<std::string>>
struct UiTest : AppTest<Witness> {
    engine::RectTransform* canvas = nullptr;

    UiTest() {
        this->app.screen().width = 800;
        this->app.screen().height = 600;
        canvas = &this->app.CreateGameObject("Canvas").template AddComponent<engine::RectTransform>();
    }
};

}  // namespace enginetest
