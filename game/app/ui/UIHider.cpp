/*
 * A single flag, isUIEnabled, decides visibility: F5 flips it and applies it to the registered
 * objects, and AddObject applies it to each newcomer, so an object added while the interface is
 * hidden starts hidden too.
 */
#include "game/app/ui/UIHider.h"

#include "engine/input/Input.h"
#include "game/app/Registration.h"

engine::Ref<UIHider>& UIHider::Instance() {
    return engine::App::Current().Instance<UIHider>();
}

void UIHider::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void UIHider::Start() {
    std::vector<engine::GameObject*> found;
    app().FindGameObjectsWithTag(CANVAS_TAG, found);
    for (engine::GameObject* object : found) {
        // Kept in a second list because OnDisable shows just these again, not what others
        // registered.
        taggedCanvas.emplace_back(object);
        AddObject(*object);
    }
}

void UIHider::AddObject(engine::GameObject& UIObject) {
    objectsToHide.emplace_back(UIObject);
    UIObject.SetActive(isUIEnabled);
}

void UIHider::Update() {
    if (!app().input().GetKeyDown(engine::KeyCode::F5)) return;
    isUIEnabled = !isUIEnabled;
    // References that yield null are skipped but stay in the list.
    for (auto& object : objectsToHide)
        if (auto* o = object.Get()) o->SetActive(isUIEnabled);
}

void UIHider::OnDisable() {
    for (auto& object : taggedCanvas)
        if (auto* o = object.Get()) o->SetActive(true);
}
