/*
 * Builds the templates of the held items and makes their names spawnable in a session. BuildItem
 * makes what the items share, and the bomb, sword and tag stick then set their own flags or parts
 * on the Item it returns. An item's hitting part is a separate child that stays off until a swing,
 * while the root carries the network object and the mesh. Registration has two halves, as a
 * template with the App and as a prefab with the network manager, and a new item needs both.
 */
#include "content/minigames/items/ItemTemplates.h"

#include <memory>

#include "content/player/PlayerContent.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/app/Utils.h"
#include "game/minigames/items/Bomb.h"
#include "game/minigames/items/Item.h"
#include "game/player/AttackTrigger.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

namespace content::minigames {
namespace {

using engine::GameObject;
using engine::Vector3;

// Each sound gets its own child object, so where it is parented decides what switches it off. The
// source starts silent unless the caller changes playOnAwake afterwards.
engine::AudioSource& Sound(GameObject& parent, const char* name, const char* clip, float seconds, bool loop) {
    GameObject& object = engine::App::Current().CreateGameObject(name, &parent.transform());
    auto& source = object.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    source.loop = loop;
    source.spatialBlend = 1;
    source.clip = std::make_shared<engine::AudioClip>(clip, seconds);
    return source;
}

// The item's root with its mesh, pick-up sound and swing volume (switched on while a swing lasts).
Item& BuildItem(GameObject& root, Item::ItemType type, const Vector3& volume) {
    root.AddComponent<net::NetworkObject>();
    root.AddComponent<engine::MeshRenderer>();
    auto& item = root.AddComponent<Item>();
    item.itemType = type;
    item.item_pick_audio_source =
        engine::Ref<engine::AudioSource>(Sound(root, "Pick Audio", "Pick", 0.3f, false));
    GameObject& trigger = engine::App::Current().CreateGameObject("Item Trigger", &root.transform());
    // The volume's centre lies 0.6 in front of the root. The sword's length of 1.4 therefore
    // covers -0.1 to 1.3 along z, and the bomb's 0.8 covers 0.2 to 1.0.
    trigger.transform().SetLocalPosition(Vector3(0, 0, 0.6f));
    trigger.SetLayer(kAttackTriggerLayer);
    auto& box = trigger.AddComponent<engine::BoxCollider>();
    box.SetSize(volume);
    box.SetIsTrigger(true);
    // A kinematic body moves with its parent and is neither pulled down by gravity nor pushed by
    // what it touches.
    trigger.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    item.attackTrigger = engine::Ref<AttackTrigger>(trigger.AddComponent<AttackTrigger>());
    // Switched off last, once the item's link to the trigger is set; the link stays valid while
    // the object is inactive.
    trigger.SetActive(false);
    return item;
}

// BuildItem adds children of its own, so calling it before the fuse is made would put "Pick Audio"
// first and break the rule below.
void BuildBomb(GameObject& root) {
    // The fuse is the first child: the explosion switches it off with the mesh.
    GameObject& fuse = engine::App::Current().CreateGameObject("Fuse", &root.transform());
    Item& item = BuildItem(root, Item::ItemType::BOMB, Vector3(0.8f, 0.8f, 0.8f));
    item.showWarningOutlineOnHold = true;
    item.giveItemOnHittedPlayer = true;
    item.attackTrigger->knockbackForce = 10;
    auto& bomb = root.AddComponent<Bomb>();
    // Parented to the fuse, not to the root, so the burning sound goes off together with the fuse.
    // The explosion's sound hangs on the root and is not cut off by that.
    auto& burning = Sound(fuse, "Fuse Audio", "Fuse", 2, true);
    burning.playOnAwake = true;
    bomb.bomb_burning_audioSource = engine::Ref<engine::AudioSource>(burning);
    bomb.explosion_audioSource =
        engine::Ref<engine::AudioSource>(Sound(root, "Explosion Audio", "Explosion", 1.5f, false));
    GameObject& blast = engine::App::Current().CreateGameObject("Explosion", &root.transform());
    auto& particle = blast.AddComponent<engine::ParticleSystem>();
    particle.main.duration = 1;
    bomb.explosionParticle = engine::Ref<engine::ParticleSystem>(particle);
}

void BuildSword(GameObject& root) {
    Item& item = BuildItem(root, Item::ItemType::SWORD, Vector3(0.4f, 0.4f, 1.4f));
    // The trigger's object is already inactive here, but its component can still be set up through
    // the reference.
    AttackTrigger& blade = *item.attackTrigger;
    blade.enableDamage = true;
    blade.minDamageAmountOnHit = 20;
    blade.maxDamageAmountOnHit = 35;
    blade.knockbackForce = 12;
}

// Damage is not enabled here, so the stick keeps the trigger's own defaults; what sets it apart is
// the flag that hands it to the player who was hit.
void BuildTagStick(GameObject& root) {
    Item& item = BuildItem(root, Item::ItemType::TAG_STICK, Vector3(0.4f, 0.4f, 1.2f));
    item.giveItemOnHittedPlayer = true;
}

// Serves both team colours, which differ only in the name they are registered under.
void BuildSoccerStick(GameObject& root) {
    BuildItem(root, Item::ItemType::SOCCER_STICK, Vector3(0.5f, 0.5f, 1.4f));
}

void AddItemPrefabs(engine::App& app) {
    auto* manager = app.FindObjectOfType<net::NetworkManager>();
    if (!manager) return;
    // This list repeats the names registered below. A template left out of it could be built by
    // the App but would not be known to the network manager as a prefab.
    for (const char* name : {kBombTemplate, kSwordTemplate, kTagStickTemplate, kYellowSoccerStickTemplate,
                             kBlueSoccerStickTemplate})
        manager->AddNetworkPrefab(name);
}

}  // namespace

void RegisterItemTemplates(engine::App& app) {
    app.RegisterTemplate(kBombTemplate, BuildBomb);
    app.RegisterTemplate(kSwordTemplate, BuildSword);
    app.RegisterTemplate(kTagStickTemplate, BuildTagStick);
    app.RegisterTemplate(kYellowSoccerStickTemplate, BuildSoccerStick);
    app.RegisterTemplate(kBlueSoccerStickTemplate, BuildSoccerStick);
    // After the match content's extension, which makes the session's network manager.
    app.sceneManager().ExtendScene(Utils::MENU_SCENE, AddItemPrefabs);
}

}  // namespace content::minigames
