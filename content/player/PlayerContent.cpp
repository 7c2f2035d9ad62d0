/*
 * Builds the networked player character piece by piece in code, and the cameras for the scenes it
 * plays in. RegisterPlayerContent names the physics layers and hands the App two builders: one
 * under the player template's name, one as an extension of the lobby and map scenes. The character
 * builder works in two passes. It first creates the components and child objects, then fills in
 * the references between them, so that each reference points at something that already exists. The
 * layer numbers tie the parts together, since the ground probes, the push trigger and the
 * collision rules all depend on them.
 */
#include "content/player/PlayerContent.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/match/MatchContent.h"
#include "engine/App.h"
#include "engine/AppFind.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/accounts/cosmetics/MaterialModifier.h"
#include "game/accounts/cosmetics/NetworkCustomizationHandler.h"
#include "game/app/Utils.h"
#include "game/match/DataManager.h"
#include "game/player/AnimationEvents.h"
#include "game/player/AttackHandler.h"
#include "game/player/AttackTrigger.h"
#include "game/player/BillBoard.h"
#include "game/player/ClientNetworkTransform.h"
#include "game/player/CollisionDetector.h"
#include "game/player/FPVCameraController.h"
#include "game/player/HealthManager.h"
#include "game/player/ImpactReceiver.h"
#include "game/player/PlayerAudio.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerManager.h"
#include "net/NetworkObject.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector3;

// Every layer but the own player's, the attack triggers' and the one default queries skip.
constexpr int kProbeLayers =
    ~((1 << kOwnPlayerLayer) | (1 << kAttackTriggerLayer) | (1 << engine::PhysicsWorld::kIgnoreQueriesLayer));

// The child is created in the current App rather than looked up from the parent, so the builders
// have to run while the parent's own App is the current one.
GameObject& Child(GameObject& parent, const char* name, const Vector3& localPosition) {
    GameObject& child = engine::App::Current().CreateGameObject(name, &parent.transform());
    child.transform().SetLocalPosition(localPosition);
    return child;
}

// The character's animation states: locomotion on layer 0, the swing on layer 2 (layer 1 holds the
// item pose).
std::shared_ptr<const engine::AnimatorController> CharacterAnimations() {
    // The clip events come in pairs half a cycle apart, one for each foot: the 0.8 long walk fires
    // at 0.2 and 0.6, the 1.0 long crouch walk at 0.25 and 0.75. Their names must match the
    // strings compared in BuildPlayerCharacter's clip event handler, because a name without a
    // branch there does nothing.
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->name = "Character";
    engine::AnimationClip idle{"Idle", 1.0f, true, {}};
    engine::AnimationClip walk{"Walk", 0.8f, true, {{0.2f, "OnFootStep"}, {0.6f, "OnFootStep"}}};
    engine::AnimationClip crouchWalk{
        "Crouch Walk", 1.0f, true, {{0.25f, "OnCrouchWalk"}, {0.75f, "OnCrouchWalk"}}};
    // Does not loop, and raises its event at 0.1 of 0.4, early in the swing rather than at its
    // start.
    engine::AnimationClip attack{"Attack", 0.4f, false, {{0.1f, "OnAttack"}}};
    controller->animationClips = {idle, walk, crouchWalk, attack};

    // Idle and Walk share the threshold of 0.1 on "Speed". Crouch Walk can be entered from both
    // but leads only to Idle, so a character that stands up while moving passes through Idle
    // before it walks again.
    engine::AnimatorControllerLayer base;
    base.name = "Base";
    base.defaultState = "Idle";
    using Mode = engine::AnimatorConditionMode;
    base.states = {
        {"Idle",
         "Idle",
         1,
         {{"Walk", {{Mode::Greater, "Speed", 0.1f}}}, {"Crouch Walk", {{Mode::If, "Crouch"}}}}},
        {"Walk",
         "Walk",
         1,
         {{"Idle", {{Mode::Less, "Speed", 0.1f}}}, {"Crouch Walk", {{Mode::If, "Crouch"}}}}},
        {"Crouch Walk", "Crouch Walk", 1, {{"Idle", {{Mode::IfNot, "Crouch"}}}}},
    };
    // Has one state without a clip and no transitions. It still has to be in the list, as it takes
    // index 1 and so keeps the swing at index 2.
    engine::AnimatorControllerLayer holding;
    holding.name = "Holding";
    holding.states = {{"Empty", "", 1, {}}};
    engine::AnimatorControllerLayer swing;
    swing.name = "Attack";
    swing.defaultState = "Empty";
    // "Attack" is entered from any state of this layer and goes back to Empty without a parameter
    // condition. As the swing has a layer of its own, the locomotion states need no transitions
    // for it.
    swing.states = {{"Empty", "", 1, {}}, {"Attack", "Attack", 1, {{"Empty", {}, true, 1}}}};
    swing.anyStateTransitions = {{"Attack", {{Mode::If, "Attack"}}}};
    controller->layers = {base, holding, swing};
    return controller;
}

// One row of the ragdoll table. A limb's position is measured from the rig object and not from its
// parent limb: the head at 1.75 sits 0.4 above the spine at 1.35. A parent must stand earlier in
// the table than its children, because the builder reads the parent's entry while it creates the
// child.
struct Limb {
    const char* name;
    Vector3 localPosition;
    int parent;  // index of the limb it hangs from; -1 for the hips
    float radius;
};

// Hips, spine and head with arms and legs: enough joints for the body to fold when it falls.
constexpr Limb kLimbs[] = {
    {"Hips", {0, 1.0f, 0}, -1, 0.2f},          {"Spine", {0, 1.35f, 0}, 0, 0.2f},
    {"Head", {0, 1.75f, 0}, 1, 0.15f},         {"Left Arm", {-0.35f, 1.4f, 0}, 1, 0.08f},
    {"Right Arm", {0.35f, 1.4f, 0}, 1, 0.08f}, {"Left Leg", {-0.15f, 0.5f, 0}, 0, 0.1f},
    {"Right Leg", {0.15f, 0.5f, 0}, 0, 0.1f},
};
// Indices into kLimbs, to be changed together with the order of its rows. The hips have no
// constant; the wiring uses entry 0 for them.
constexpr int kSpine = 1;
constexpr int kHead = 2;

// Makes a source that stays silent until it is told to play and is fully positional, so the parent
// object decides where the sound comes from. The clip is left for the caller to set.
engine::AudioSource& Sound(GameObject& parent, const char* name) {
    auto& source = Child(parent, name, Vector3()).AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    source.spatialBlend = 1;
    source.outputAudioMixerGroup = "SFX";
    return source;
}

// The App's clip of that name, registered on first use (every character shares it).
std::shared_ptr<engine::AudioClip> Clip(const char* name, float seconds) {
    // The length counts only on the first call for a name. A later call with another length still
    // gets the clip that is already registered.
    engine::AudioClips& clips = engine::AudioClips::Of(engine::App::Current());
    if (auto clip = clips.Find(name)) return clip;
    return clips.Add(name, seconds);
}

// Fills the root object it is given. The order in which the components are added matters where
// noted below, and the wiring at the end relies on all of them being there.
void BuildPlayerCharacter(GameObject& root) {
    root.AddComponent<net::NetworkObject>();
    // The capsule the spawn search reads too.
    auto& capsule = root.AddComponent<engine::CharacterController>();
    // A centre at height 1 with a height of 2 puts the capsule's bottom at 0 and its top at 2, so
    // the root's origin lies at the character's feet. The heights of the child objects below count
    // from there.
    capsule.SetCenter(Vector3(0, 1, 0));
    capsule.SetHeight(2.0f);
    capsule.SetRadius(0.5f);
    capsule.SetSlopeLimit(45);
    capsule.SetStepOffset(0.3f);
    auto& manager = root.AddComponent<PlayerManager>();
    root.AddComponent<ClientNetworkTransform>();
    // Before the controller, so that the controller's move is the frame's last and decides whether
    // the character stands on the ground.
    auto& impact = root.AddComponent<ImpactReceiver>();
    auto& controller = root.AddComponent<PlayerController>();
    auto& health = root.AddComponent<HealthManager>();
    auto& attack = root.AddComponent<AttackHandler>();
    auto& detector = root.AddComponent<CollisionDetector>();
    // A bit mask and not a layer number: layer 10 becomes 1024, which selects the hazards alone.
    detector.onLayers = 1 << kHazardLayer;
    auto& audio = root.AddComponent<PlayerAudio>();
    root.AddComponent<DataManager>();
    root.AddComponent<MaterialModifier>();  // the character mesh's material slots
    root.AddComponent<NetworkCustomizationHandler>();
    auto& outline = root.AddComponent<engine::Outline>();
    outline.SetEnabled(false);

    GameObject& model = Child(root, "Model", Vector3());
    auto& animator = model.AddComponent<engine::Animator>();
    // Each character gets a controller object of its own, unlike the audio clips, which are shared
    // through the App.
    animator.SetController(CharacterAnimations());
    model.AddComponent<ClientNetworkAnimator>();
    auto& events = model.AddComponent<AnimationEvents>();
    // Carries the clips' events, which arrive as names, over to AnimationEvents. The handler is
    // registered under that component because the lambda holds it by reference.
    animator.clipEvent.Add(&events, [&events](const std::string& function) {
        if (function == "OnAttack")
            events.OnAttack();
        else if (function == "OnFootStep")
            events.OnFootStep();
        else if (function == "OnCrouchWalk")
            events.OnCrouchWalk();
    });
    auto& body = model.AddComponent<engine::SkinnedMeshRenderer>();

    // The ragdoll: kinematic limbs whose colliders and network transforms are off. The rig's object
    // stays inactive while the character lives, so that 30 characters' limbs cost the physics and the
    // frame nothing; the death switches it on.
    GameObject& rig = Child(root, "Character Rig", Vector3());
    // Filled in table order, so a limb's parent is already present when its joint is made.
    GameObject* limbs[std::size(kLimbs)] = {};
    for (size_t i = 0; i < std::size(kLimbs); ++i) {
        const Limb& limb = kLimbs[i];
        GameObject& part = Child(rig, limb.name, limb.localPosition);
        auto& rigidbody = part.AddComponent<engine::Rigidbody>();
        rigidbody.SetIsKinematic(true);
        rigidbody.SetMass(5);
        auto& collider = part.AddComponent<engine::SphereCollider>();
        collider.SetRadius(limb.radius);
        collider.SetEnabled(false);
        part.AddComponent<ClientNetworkTransform>().SetEnabled(false);
        // The hips have parent -1 and get no joint, being the root of the chain. The others are
        // tied to their parent's body: the head, entry 2, has parent 1 and connects to the spine's
        // rigidbody.
        if (limb.parent >= 0) {
            auto& joint = part.AddComponent<engine::CharacterJoint>();
            joint.SetConnectedBody(limbs[limb.parent]->GetComponent<engine::Rigidbody>());
        }
        limbs[i] = &part;
    }

    rig.SetActive(false);

    // These two sit at the heights of the head and spine limbs but hang from the root, so they do
    // not follow the limbs when the body falls.
    GameObject& headFocusOutside = Child(root, "Head Focus Outside", Vector3(0, 1.75f, 0.1f));
    GameObject& spineFocusOutside = Child(root, "Spine Focus Outside", Vector3(0, 1.35f, 0));
    GameObject& headTarget = Child(root, "Head Target", Vector3(0, 1.75f, 1));
    GameObject& knockDirection = Child(root, "Knock Direction", Vector3(0, 1.75f, 0));
    GameObject& pickPoint = Child(root, "Pick Point", Vector3(0.35f, 1.2f, 0.4f));

    // The bare-hand push: a trigger in front of the chest, on while a swing lasts.
    GameObject& push = Child(root, "Push Attack", Vector3(0, 1.2f, 0.8f));
    // The box is 0.8 deep and centred 0.8 ahead, so it reaches from 0.4 to 1.2 in front of the
    // character. The capsule's radius is 0.5, so the two overlap by 0.1. That is why this layer's
    // collisions with the own player's layer are switched off in RegisterPlayerContent.
    push.SetLayer(kAttackTriggerLayer);
    auto& pushVolume = push.AddComponent<engine::BoxCollider>();
    pushVolume.SetSize(Vector3(0.8f, 0.8f, 0.8f));
    pushVolume.SetIsTrigger(true);
    // Kinematic, so that the trigger goes where the character carries it instead of being moved by
    // gravity or contacts.
    push.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    auto& pushAttack = push.AddComponent<AttackTrigger>();
    pushAttack.knockbackForce = 10;
    push.SetActive(false);

    // Stands 0.75 above the top of the capsule. The text and the billboard share this object,
    // which is also handed to the manager as the player's canvas.
    GameObject& tag = Child(root, "Name Tag", Vector3(0, 2.75f, 0));
    auto& name = tag.AddComponent<engine::Text>();
    auto& billboard = tag.AddComponent<BillBoard>();

    auto& hitParticle =
        Child(root, "Hit Particle", Vector3(0, 1.4f, 0)).AddComponent<engine::ParticleSystem>();
    auto& dust = Child(root, "Dust Particle", Vector3()).AddComponent<engine::ParticleSystem>();
    dust.main.duration = 0.5f;

    // Wiring.
    engine::Transform& head = limbs[kHead]->transform();
    manager.playerCanvas = engine::Ref<GameObject>(tag);
    manager.playerNameText = engine::Ref<engine::Text>(name);
    // The manager, the controller and the billboard all get transforms that belong to the rig's
    // limbs. The limb objects therefore have to exist for a living character too, even though the
    // rig is inactive.
    manager.spineFocusTransform = limbs[kSpine]->transform();
    manager.rbTransform = limbs[0]->transform();
    manager.middleTransform = limbs[kSpine]->transform();
    manager.spineFocusOutside = spineFocusOutside.transform();
    manager.headFocusTransform = head;
    manager.headFocusOutside = headFocusOutside.transform();
    manager.hitParticle = engine::Ref<engine::ParticleSystem>(hitParticle);
    manager.pickPoint = pickPoint.transform();
    manager.controller = engine::Ref<PlayerController>(controller);
    manager.healthManager = engine::Ref<HealthManager>(health);
    manager.attackHandler = engine::Ref<AttackHandler>(attack);
    manager.characterRig = engine::Ref<GameObject>(rig);
    manager.myAnimator = engine::Ref<engine::Animator>(animator);
    manager.skinRenderer = engine::Ref<engine::SkinnedMeshRenderer>(body);
    manager.outline = engine::Ref<engine::Outline>(outline);

    // Despite the field's name this is a mask of many layers. Hazards stay in it, so the probes
    // can still hit them.
    controller.defaultLayer = kProbeLayers;
    // Passed as a name, so it resolves only if the layer was named first, which
    // RegisterPlayerContent does.
    controller.ownCollisionIgnoreLayer = kOwnPlayerLayerName;
    controller.headTransform = head;
    controller.headTarget = headTarget.transform();
    controller.knockDirection = knockDirection.transform();
    // Above the jump's take-off speed (8.86 m/s) and a spawn drop, so that only real falls hurt.
    controller.fallThresholdVelocity = 12;
    controller.rotationSpeed = 720;
    controller.anim = engine::Ref<engine::Animator>(animator);
    controller.animEvents = engine::Ref<AnimationEvents>(events);
    controller.dustParticle = engine::Ref<engine::ParticleSystem>(dust);
    controller.playerManager = engine::Ref<PlayerManager>(manager);
    controller.healthManager = engine::Ref<HealthManager>(health);

    health.playerManager = engine::Ref<PlayerManager>(manager);

    attack.playerManager = engine::Ref<PlayerManager>(manager);
    attack.controller = engine::Ref<PlayerController>(controller);
    attack.healthManager = engine::Ref<HealthManager>(health);
    attack.anim = engine::Ref<engine::Animator>(animator);
    attack.pushAttack = engine::Ref<AttackTrigger>(pushAttack);
    attack.impactReceiver = engine::Ref<ImpactReceiver>(impact);

    billboard.playerManager = engine::Ref<PlayerManager>(manager);
    billboard.headTransform = head;

    audio.playerManager = engine::Ref<PlayerManager>(manager);
    audio.animEvents = engine::Ref<AnimationEvents>(events);
    audio.playerController = engine::Ref<PlayerController>(controller);
    audio.attackHandler = engine::Ref<AttackHandler>(attack);
    audio.jumpAudioSource = engine::Ref<engine::AudioSource>(Sound(root, "Jump Audio"));
    audio.footAudioSource = engine::Ref<engine::AudioSource>(Sound(root, "Foot Audio"));
    // Hangs from the pick point, so a swing is heard from the hand's side and not from the feet.
    audio.pickPointAudioSource = engine::Ref<engine::AudioSource>(Sound(pickPoint, "Swing Audio"));
    audio.hitAudioSource = engine::Ref<engine::AudioSource>(Sound(root, "Hit Audio"));
    audio.crouchAudioSource = engine::Ref<engine::AudioSource>(Sound(root, "Crouch Audio"));
    // These four clips are kept in fields of PlayerAudio and not set on a source. The foot source
    // therefore starts without a clip.
    audio.footStepClip = Clip("Footstep", 0.3f);
    audio.footstepWater = Clip("Footstep Water", 0.4f);
    audio.fallDamageClip = Clip("Fall Damage", 0.6f);
    audio.fall_in_water_clip = Clip("Fall In Water", 1.0f);
    // The remaining sources have one fixed clip each. The clips are set through the references
    // assigned above, so those assignments have to come first.
    audio.pickPointAudioSource->clip = Clip("Swing", 0.3f);
    audio.hitAudioSource->clip = Clip("Hit", 0.3f);
    audio.crouchAudioSource->clip = Clip("Crouch", 0.2f);
    audio.jumpAudioSource->clip = Clip("Jump", 0.3f);
}

// The cameras of a scene the characters play in: the main camera and the first-person look that
// the own character switches on when it is handed control. A scene that brings its own view (a map's
// overview of the field) hands it to the main camera, which starts from that view's pose and
// background until the first-person look moves it; the scene's view goes off, so that one camera
// draws the scene and none clears over another.
void BuildPlayerCameras(engine::App& app) {
    // Collected before the main camera is created. Otherwise the new camera would be in the list
    // too, could be picked as the view to copy, and would be switched off with the others.
    std::vector<engine::Camera*> sceneViews;
    app.FindObjectsOfType(sceneViews);
    GameObject& main = app.CreateGameObject("Main Camera");
    main.SetTag(engine::Camera::kMainCameraTag);
    auto& camera = main.AddComponent<engine::Camera>();
    if (!sceneViews.empty()) {
        // Takes the view with the lowest depth; of two views with depths 0 and 2 it is the one
        // with 0. Equal depths give the first one found.
        const engine::Camera& view = **std::min_element(
            sceneViews.begin(), sceneViews.end(),
            [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });
        main.transform().SetPositionAndRotation(view.transform().position(), view.transform().rotation());
        camera.backgroundColor = view.backgroundColor;
        for (engine::Camera* other : sceneViews) other->SetEnabled(false);
    }
    // Has no Camera component of its own. The look works on the main camera through this
    // reference, and it starts disabled so that the scene's view stays until control is handed
    // over.
    GameObject& fpv = app.CreateGameObject("FPV Camera");
    fpv.SetTag(Utils::FPV_CAMERA_TAG);
    auto& look = fpv.AddComponent<FPVCameraController>();
    look.mainCamera = engine::Ref<engine::Camera>(camera);
    look.SetEnabled(false);
}

}  // namespace

// Both the numbers and the names of the layers are needed: the builders set objects and masks by
// number, while PlayerController is given the own player's layer by name.
void RegisterPlayerContent(engine::App& app) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(app);
    physics.SetLayerName(kOwnPlayerLayer, kOwnPlayerLayerName);
    physics.SetLayerName(kAttackTriggerLayer, kAttackTriggerLayerName);
    physics.SetLayerName(kHazardLayer, kHazardLayerName);
    // A swing never touches the swinging player's own capsule.
    physics.IgnoreLayerCollision(kAttackTriggerLayer, kOwnPlayerLayer);
    app.RegisterTemplate(kPlayerTemplate, BuildPlayerCharacter);
    for (const char* scene : {kLobbyScene, kMapScene})
        app.sceneManager().ExtendScene(scene, BuildPlayerCameras);
}

}  // namespace content
