#pragma once

// What each scene's builder hands to the extensions that other parts of the game register for it
// (`SceneManager::ExtendScene<Handle>`), so an extension reaches the scene's canvas or countdown
// without searching for it. The scene names themselves are the game code's (Utils, LobbyHandler),
// so code and content load and build the same names.

namespace engine {
class GameObject;
}
class LoadingScreen;
class SpawnRange;
class TimerHandler;
class ViewManager;

namespace content {

// "SignIn": its canvas and the layer the sign-in panels go under, which draws below the version
// label, so that an open panel's dimming leaves the version readable.
struct SignInScene {
    engine::GameObject& canvas;
    engine::GameObject& panels;
};

// "Menu": its canvas (panels go under it), its view stack and its loading screen.
struct MenuScene {
    engine::GameObject& canvas;
    ViewManager& views;
    LoadingScreen& loading;
};

// A lobby or map scene of the match: where players spawn and the scene's own countdown.
struct MatchScene {
    SpawnRange& spawnRange;
    TimerHandler& countdown;
};

}  // namespace content
