// The module list as the client registers it at start-up.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "content/Content.h"
#include "content/match/MatchContent.h"
#include "engine/SceneManager.h"
#include "engine/log/Log.h"
#include "game/accounts/LobbyHandler.h"
#include "game/app/Utils.h"
#include "tests/app/AppShellFixture.h"

namespace {

using ContentTest = apptest::AppShellFixture;

// Scenes are looked up by name, so a renamed or dropped scene would otherwise show only when the
// game tries to load it. A new scene constant has to be added to this list to be covered.
TEST_F(ContentTest, EveryModuleRegistersAndEverySceneTheGameLoadsExists) {
    ASSERT_NO_THROW(content::RegisterContent(app));
    for (const char* scene : {Utils::SIGNIN_SCENE, Utils::MENU_SCENE, Utils::GAME_SELECTION_SCENE,
                              Utils::WINNING_SCENE, LobbyHandler::DEFAULT_LOBBY_SCENE, content::kMapScene})
        EXPECT_TRUE(app.sceneManager().HasScene(scene)) << scene;
    EXPECT_TRUE(app.sceneManager().HasScene(content::kFirstScene));
}

TEST_F(ContentTest, AnExtensionOfASceneNoModuleBuildsStopsTheStart) {
    engine::LogCapture capture(app.log());
    // The misspelt name must be in place before RegisterContent, since that call throws when an
    // extension has no scene to extend. The log has to name the culprit.
    app.sceneManager().ExtendScene("Classic Loby", [](engine::App&) {});
    EXPECT_THROW(content::RegisterContent(app), std::logic_error);
    EXPECT_TRUE(capture.Contains("'Classic Loby'"));
}

}  // namespace
