#pragma once

// Peers in a session's lobby scene (with its main and first-person cameras) and a character each,
// on real physics over the in-memory network and the stepped clock. Peer 0 hosts.

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "game/app/Utils.h"
#include "game/match/PlayerDataHandler.h"
#include "game/player/AttackHandler.h"
#include "game/player/FPVCameraController.h"
#include "game/player/HealthManager.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerManager.h"
#include "game/player/TouchField.h"
#include "game/settings/TouchControls.h"
#include "net/NetworkObject.h"
#include "tests/match/MatchWorld.h"

namespace playertest {

using matchtest::In;
using matchtest::MatchWorld;

class PlayerWorld {
public:
    static constexpr float kFrame = MatchWorld::kFrame;

    // `clients` clients besides the host, all in the lobby with their cameras.
    explicit PlayerWorld(size_t clients) {
        world.AddPeer("host");
        for (size_t i = 1; i <= clients; ++i) world.AddPeer("c" + std::to_string(i));
        world.StartSession(clients);
    }

    engine::App& host() { return world.host(); }
    engine::App& peer(size_t i) { return world.peer(i); }
    size_t size() const { return world.peers.size(); }
    uint64_t id(size_t i) { return MatchWorld::ClientId(peer(i)); }

    void Step(float dt = kFrame) { world.Step(dt); }
    void StepFor(float seconds) { world.StepFor(seconds); }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1500) {
        return world.StepUntil(done, maxFrames);
    }

    // The host spawns peer i's character at `position` (its owner gets the spawn position) and steps
    // until every peer has a copy and the owner's first frame is over.
    PlayerManager* Spawn(size_t i, const engine::Vector3& position) {
        const uint64_t owner = id(i);
        In(host(), [&] {
            (void)NetworkGameManager::Instance()->SpawnClient(owner, position, engine::Quaternion::identity(),
                                                              true, false);
        });
        StepUntil([&] {
            for (size_t p = 0; p < size(); ++p)
                if (!Character(p, i)) return false;
            return true;
        });
        Step();
        Step();
        return Character(i, i);
    }

    // Peer p's copy of peer i's character.
    PlayerManager* Character(size_t p, size_t i) {
        const uint64_t owner = id(i);
        return In(peer(p), [&]() -> PlayerManager* {
            PlayerDataHandler* roster = PlayerDataHandler::Instance().Get();
            net::NetworkObject* object = roster ? roster->GetPlayerObject(owner) : nullptr;
            return object ? object->GetComponent<PlayerManager>() : nullptr;
        });
    }

    // Hands control to peer i's own character, as the lobby does.
    void Enable(size_t i) {
        In(peer(i), [&] { Character(i, i)->EnableLocalPlayer(); });
    }

    // Peer i's character reads its movement from a stick of 200 x 200 pixels at the screen's corner.
    engine::Joystick& GiveStick(size_t i) {
        return *In(peer(i), [&]() -> engine::Joystick* {
            engine::GameObject& canvas = peer(i).CreateGameObject("Canvas");
            canvas.AddComponent<engine::RectTransform>();
            engine::GameObject& object = peer(i).CreateGameObject("Stick", &canvas.transform());
            auto& rect = object.AddComponent<engine::RectTransform>();
            rect.SetAnchorMin({0, 0});
            rect.SetAnchorMax({0, 0});
            rect.SetSizeDelta({200, 200});
            auto& stick = object.AddComponent<engine::Joystick>();
            Character(i, i)->controller->joystick = engine::Ref<engine::Joystick>(stick);
            return &stick;
        });
    }

    // Holds the stick at `value` (each axis -1..1).
    static void Hold(engine::Joystick& stick, engine::Vector2 value) {
        auto* rect = stick.gameObject().GetComponent<engine::RectTransform>();
        const engine::Rect area = rect->rect();
        engine::PointerEventData data;
        data.pointerId = 0;
        data.position = rect->LocalPointToScreenPoint(
            area.center() + engine::Vector2(value.x * area.width / 2, value.y * area.height / 2));
        if (stick.isHeld())
            stick.OnDrag(data);
        else
            stick.OnPointerDown(data);
    }
    static void Release(engine::Joystick& stick) {
        engine::PointerEventData data;
        data.pointerId = 0;
        stick.OnPointerUp(data);
    }

    // Touch controls holding only a look area, in peer p's scene (before its character spawns, so
    // that the character binds to them).
    TouchField& AddLookArea(size_t p) {
        return *In(peer(p), [&] {
            engine::GameObject& controls = peer(p).CreateGameObject("Touch Controls");
            auto& touch = controls.AddComponent<TouchControls>();
            auto& area = controls.AddComponent<TouchField>();
            touch.touchField = engine::Ref<TouchField>(area);
            return &area;
        });
    }

    // A box collider in the current scene of peer p.
    engine::GameObject& Box(size_t p, const std::string& name, const engine::Vector3& centre,
                            const engine::Vector3& size,
                            const engine::Quaternion& rotation = engine::Quaternion::identity()) {
        return *In(peer(p), [&]() -> engine::GameObject* {
            engine::GameObject& box = peer(p).CreateGameObject(name);
            box.transform().SetPositionAndRotation(centre, rotation);
            box.AddComponent<engine::BoxCollider>().SetSize(size);
            return &box;
        });
    }

    MatchWorld world;
};

}  // namespace playertest
