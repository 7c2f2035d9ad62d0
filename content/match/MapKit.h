#pragma once

#include <vector>

#include "content/Scenes.h"
#include "engine/math/Vector3.h"

namespace engine {
class App;
class GameObject;
}  // namespace engine

// Builders for the pieces every lobby and map scene has. A mini-game's map scene is built from these
// (see content/minigames/ExampleMiniGame.cpp).
namespace content::map {

// A flat box collider of `size` metres whose top face is at height 0, drawn as a grass-green box.
engine::GameObject& Ground(engine::App& app, const engine::Vector3& size);

// The scene's sun, and a camera over a field of `groundSize` that draws below the characters' own
// cameras (depth -1): what a map shows before and between its players' views.
void Scenery(engine::App& app, const engine::Vector3& groundSize);

// The box players spawn in, between two corner points (world positions, metres).
SpawnRange& SpawnBox(engine::App& app, const engine::Vector3& lower, const engine::Vector3& upper);

// The scene's own countdown: each scene that runs one carries its own, so the handlers its
// components add go with it.
TimerHandler& Countdown(engine::App& app);

// An area tagged "Non Spawn Area" (a trigger box of `size` metres centred at `centre`) that the
// spawn search keeps players out of.
engine::GameObject& KeepClearArea(engine::App& app, const engine::Vector3& centre,
                                  const engine::Vector3& size);

}  // namespace content::map

class LoadingScreen;
class MapIntroHandler;
class MapManager;

namespace content::map {

// The map's round flow: its MapManager (spawning players in `spawnRange`) with the end banner and
// the loading screen its waits show.
MapManager& RoundFlow(engine::App& app, SpawnRange& spawnRange);

// The map's intro fly-through over `introViews` (view points, world positions; none: the intro only
// lasts its closing second). A map without one starts its round as soon as loads and spawns are done.
// Unless `startOnItsOwn`, the intro waits for StartIntro (the winner scene starts its own).
MapIntroHandler& Intro(engine::App& app, const std::vector<engine::Vector3>& introViews,
                       bool startOnItsOwn = true);

// The loading screen of a match scene, under `canvas`.
LoadingScreen& LoadingPanel(engine::App& app, engine::GameObject& canvas);

// The pause menu, the player counter and the spectator camera of a match scene, under `canvas`.
void Overlays(engine::App& app, engine::GameObject& canvas);

}  // namespace content::map
