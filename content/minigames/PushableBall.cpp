/*
 * Builds the ball as a networked rigid body and makes it known in two places. The template
 * registration lets the App build it by name, and the extension of the menu scene adds that name
 * to the session's network manager. The soccer handler later refers to the ball by the same
 * constant.
 */
#include "content/minigames/PushableBall.h"

#include <memory>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Renderer.h"
#include "game/app/Utils.h"
#include "game/minigames/teams/RBForce.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"

namespace content::minigames {
namespace {

// Puts the source on a child object of its own, so the hit and kick sounds have separate sources.
// A spatial blend of 1 makes the sound fully positional, heard from where the ball is.
engine::AudioSource& Sound(engine::GameObject& parent, const char* name, const char* clip, float seconds) {
    engine::GameObject& object = engine::App::Current().CreateGameObject(name, &parent.transform());
    auto& source = object.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    source.spatialBlend = 1;
    source.clip = std::make_shared<engine::AudioClip>(clip, seconds);
    return source;
}

void BuildBall(engine::GameObject& root) {
    // The soccer nets look for this same tag, so changing it here alone would stop them from
    // noticing the ball.
    root.SetTag(Utils::RB_ENTITY);
    root.AddComponent<net::NetworkObject>();
    root.AddComponent<net::NetworkTransform>();
    root.AddComponent<engine::MeshRenderer>();
    root.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.SetMass(0.45f);
    auto& force = root.AddComponent<RBForce>();
    force.rb = engine::Ref<engine::Rigidbody>(body);
    force.playSoundOnHit = true;
    force.hitSource = engine::Ref<engine::AudioSource>(Sound(root, "Hit Audio", "Ball Hit", 0.2f));
    force.playerHitSource = engine::Ref<engine::AudioSource>(Sound(root, "Kick Audio", "Ball Kick", 0.3f));
}

void AddBallPrefab(engine::App& app) {
    // Without a network manager in the scene nothing is added, and the template stays registered
    // with the App.
    if (auto* manager = app.FindObjectOfType<net::NetworkManager>())
        manager->AddNetworkPrefab(kSoccerBallTemplate);
}

}  // namespace

void RegisterPushableBall(engine::App& app) {
    app.RegisterTemplate(kSoccerBallTemplate, BuildBall);
    // After the match content's extension, which makes the session's network manager.
    app.sceneManager().ExtendScene(Utils::MENU_SCENE, AddBallPrefab);
}

}  // namespace content::minigames
