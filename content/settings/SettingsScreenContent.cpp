/*
 * Sets the quality level names on the App and registers an extension for the menu scene. The
 * extension builds the settings screen under the menu's canvas, gives the main camera a
 * post-processing volume and adds the button that shows the panel.
 */
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/QualityLevels.h"
#include "content/Scenes.h"
#include "content/settings/SettingsScreen.h"
#include "content/ui/UiKit.h"
#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/platform/QualitySettings.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessVolume.h"
#include "game/app/Utils.h"
#include "game/settings/SettingsManager.h"

namespace content {
namespace {

// The menu's settings screen, opened from the main menu; its camera carries the post-processing
// volume the graphics settings switch.
void AddMenuSettings(engine::App& app, MenuScene& menu) {
    SettingsScreen screen = BuildSettingsScreen(app, menu.canvas);
    if (engine::Camera* camera = engine::Camera::main(app))
        camera->gameObject().AddComponent<engine::PostProcessVolume>();
    engine::Transform* mainMenu = menu.canvas.transform().Find("MainMenu/Content");
    // Without the main menu's content there is nowhere to put the button, so the screen is left
    // without one.
    if (!mainMenu) return;
    engine::Button& open = ui::Button(app, mainMenu->gameObject(), "SettingsButton", "SETTINGS", {0, -300});
    SettingsManager& settings = screen.settings;
    open.onClick.Add(&settings, [&settings] {
        settings.PlayButtonSound();
        // Resolved at each click, so a destroyed panel is skipped.
        if (View* panel = settings.settingsPanel.Get()) panel->Show();
    });
}

}  // namespace

void RegisterSettingsScreenContent(engine::App& app) {
    app.quality().SetNames(
        std::vector<std::string>(std::begin(kQualityLevelNames), std::end(kQualityLevelNames)));
    // The scene name and the MenuScene type belong together: the extension reads the canvas from
    // that struct.
    app.sceneManager().ExtendScene<MenuScene>(Utils::MENU_SCENE, AddMenuSettings);
}

}  // namespace content
