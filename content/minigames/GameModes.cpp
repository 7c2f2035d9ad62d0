/*
 * Registers four modes in the same way: a template that builds the round handler's object, a scene
 * that builds the map, and a pair of Game and Map assets that tie the two together by name. The
 * register functions hand over builders, so no handler or map object is made until a template or
 * scene is built. Bomb tag, stick tag and sword fight share one square map and differ in their
 * handler and in the item it is given by name. Jump rush has a smaller ground, and its handler
 * brings along the bar it turns.
 */
#include "content/minigames/GameModes.h"

#include <memory>

#include "content/minigames/ModeKit.h"
#include "content/minigames/items/ItemTemplates.h"
#include "content/player/PlayerContent.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "game/minigames/bombtag/BombTag.h"
#include "game/minigames/jumprush/JumpRushHandler.h"
#include "game/minigames/sticktag/StickTagHandler.h"
#include "game/minigames/swordfight/SwordFight.h"
#include "game/player/Hazards.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransform.h"

namespace content::minigames {
namespace {

using engine::GameObject;
using engine::Vector3;

// Returns the new handler so that the caller can set its item name or its links while the template
// is still being built.
template <class Handler>
Handler& HandlerRoot(GameObject& root) {
    root.AddComponent<net::NetworkObject>();
    return root.AddComponent<Handler>();
}

// Both corners lie at height 5, so the spawn box is flat: 16 by 16 metres above a ground of 30 by
// 30.
MatchScene SquareMap(engine::App& app) {
    return ModeMap(app, Vector3(30, 1, 30), Vector3(-8, 5, -8), Vector3(8, 5, 8));
}

// The jump-rush bar comes with its handler: a long box at knee height that knocks back whoever
// touches it once the round runs. The handler's object syncs the host's rotation of it.
void BuildJumpRushHandler(GameObject& root) {
    auto& handler = HandlerRoot<JumpRushHandler>(root);
    engine::App& app = engine::App::Current();
    // As a child of the handler's root the bar is built with the template, so the map scene needs
    // to know nothing of it.
    GameObject& bar = app.CreateGameObject("Spinning Bar", &root.transform());
    bar.SetActive(false);  // linked while off, so that the knock-out listens once switched on
    bar.transform().SetLocalPosition(Vector3(0, 0.5f, 0));
    bar.SetLayer(kHazardLayer);
    auto& volume = bar.AddComponent<engine::BoxCollider>();
    // The bar reaches 8 metres to either side of its centre. At a height of 0.5 and 0.4 thick, it
    // fills 0.3 to 0.7 above the root.
    volume.SetSize(Vector3(16, 0.4f, 0.4f));
    volume.SetIsTrigger(true);
    auto& contact = bar.AddComponent<OnCollision>();
    auto& knockOut = bar.AddComponent<KnockoutOnCollision>();
    knockOut.onCollision = engine::Ref<OnCollision>(contact);
    knockOut.SetEnabled(false);  // only while the round runs
    auto& sync = bar.AddComponent<net::NetworkTransform>();
    sync.interpolate = false;
    auto& hum = bar.AddComponent<engine::AudioSource>();
    hum.playOnAwake = false;
    hum.loop = true;
    hum.clip = std::make_shared<engine::AudioClip>("Spinner Hum", 2.0f);
    // Switched on after the contact link is set and the knock-out disabled; switching it on
    // earlier would start the components half linked.
    bar.SetActive(true);
    handler.rotateObjectTransform = TransformRef(bar.transform());
    handler.knockOutScript = engine::Ref<KnockoutOnCollision>(knockOut);
    handler.rotateObjectAudioSources = {engine::Ref<engine::AudioSource>(hum)};
}

}  // namespace

void RegisterBombTag(engine::App& app) {
    app.RegisterTemplate(kBombTagHandler,
                         [](GameObject& root) { HandlerRoot<BombTag>(root).bombPrefab = kBombTemplate; });
    // The same builder serves three scene names, so a change to SquareMap alters the bomb, stick
    // and sword maps together.
    app.sceneManager().RegisterScene<MatchScene>(kBombTagMap, SquareMap);
    AddMode(app, {kBombTagGame, "Pass the bomb before it blows up!", GameCategory::SURVIVAL, kBombTagHandler,
                  kBombTagMap, "A yard with nowhere to hide."});
}

void RegisterStickTag(engine::App& app) {
    app.RegisterTemplate(kStickTagHandler, [](GameObject& root) {
        HandlerRoot<StickTagHandler>(root).tag_stick_prefab = kTagStickTemplate;
    });
    app.sceneManager().RegisterScene<MatchScene>(kStickTagMap, SquareMap);
    AddMode(app, {kStickTagGame, "Don't hold the stick when time runs out!", GameCategory::SURVIVAL,
                  kStickTagHandler, kStickTagMap, "A walled court."});
}

void RegisterSwordFight(engine::App& app) {
    app.RegisterTemplate(kSwordFightHandler, [](GameObject& root) {
        HandlerRoot<SwordFight>(root).swordPrefab = kSwordTemplate;
    });
    app.sceneManager().RegisterScene<MatchScene>(kSwordFightMap, SquareMap);
    AddMode(app, {kSwordFightGame, "Be the last one standing!", GameCategory::SURVIVAL, kSwordFightHandler,
                  kSwordFightMap, "A round arena."});
}

void RegisterJumpRush(engine::App& app) {
    app.RegisterTemplate(kJumpRushHandler, BuildJumpRushHandler);
    // The ground ends 9 metres from its middle and the bar reaches 8. A corner of the spawn box is
    // about 7.1 from the middle, so players come down within the bar's sweep.
    app.sceneManager().RegisterScene<MatchScene>(kJumpRushMap, [](engine::App& a) {
        return ModeMap(a, Vector3(18, 1, 18), Vector3(-5, 5, -5), Vector3(5, 5, 5));
    });
    AddMode(app, {kJumpRushGame, "Jump over the spinning bar!", GameCategory::JUMP_RUSH, kJumpRushHandler,
                  kJumpRushMap, "A small island around a spinner."});
}

}  // namespace content::minigames
