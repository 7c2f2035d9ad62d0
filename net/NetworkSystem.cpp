/*
 * Links the session to the App's frame and gives networked objects their kind and id. Awoken
 * objects wait in pending_ until the next frame stage or scene notice, which classifies them
 * before it calls the manager, so the manager finds their flags and hashes set.
 */
#include "net/NetworkSystem.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "net/NetTypes.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

namespace net {

NetworkSystem& NetworkSystem::Of(engine::App& app) {
    return app.System<NetworkSystem>(kOrder);
}

bool NetworkSystem::RegisterManager(NetworkManager& manager) {
    // A destroyed manager leaves the reference empty, so a new one can take its place; registering
    // the current one again succeeds.
    if (manager_ && manager_.Get() != &manager) return false;
    manager_ = engine::Ref<NetworkManager>(manager);
    return true;
}

// The name's hash fills the upper 32 bits and the serial the lower: 0x12345678 with serial 5 gives
// 0x1234567800000005.
uint64_t NetworkSystem::SceneObjectHash(const std::string& sceneName, uint32_t serial) {
    return (uint64_t(Hash32(sceneName)) << 32) | serial;
}

void NetworkSystem::OnObjectAwake(NetworkObject& object) {
    pending_.emplace_back(object);
}

void NetworkSystem::Classify(bool inSceneBuild) {
    for (auto& ref : pending_) {
        NetworkObject* o = ref.Get();
        // An object is decided once; later passes leave its kind and id alone.
        if (!o || o->classified_) continue;
        o->classified_ = true;
        // Objects built by a scene are placed; so are template instances a scene places. Objects
        // made at run time are spawnable only from their template.
        o->sceneObject_ = inSceneBuild;
        if (inSceneBuild) {
            o->globalHash_ = SceneObjectHash(o->awakeSceneName_, o->sceneSerial_);
            sceneObjects_.emplace_back(*o);
        } else if (!o->gameObject().templateName().empty()) {
            o->globalHash_ = Hash32(o->gameObject().templateName());
        }
    }
    pending_.clear();
}

// Skips spawned and dying objects, so a match can still be spawned.
NetworkObject* NetworkSystem::FindUnspawnedSceneObject(uint64_t globalHash) {
    for (auto& ref : sceneObjects_)
        if (NetworkObject* o = ref.Get();
            o && !o->IsSpawned() && !o->IsDestroyPending() && o->globalHash_ == globalHash)
            return o;
    return nullptr;
}

void NetworkSystem::BeginFrame() {
    ClassifyPending();
    if (NetworkManager* m = manager()) m->Context().OnBeginFrame();
}

void NetworkSystem::LateFrame() {
    ClassifyPending();
    if (NetworkManager* m = manager()) m->Context().OnLateFrame();
}

void NetworkSystem::EndFrame() {
    ClassifyPending();
    if (NetworkManager* m = manager()) m->Context().OnEndFrame();
}

void NetworkSystem::SceneUnloading(engine::Scene& scene) {
    // Whatever awoke before the build starts was made at run time.
    Classify(false);
    inSceneBuild_ = true;
    if (NetworkManager* m = manager()) m->Context().OnSceneUnloading(scene);
}

void NetworkSystem::SceneLoaded(engine::Scene& scene) {
    Classify(true);
    // Cleared before the manager is told, so objects created by the spawn callbacks that follow
    // count as made at run time.
    inSceneBuild_ = false;
    if (NetworkManager* m = manager()) m->Context().OnSceneLoaded(scene);
}

}  // namespace net
