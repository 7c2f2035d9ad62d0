#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// F5 hides and shows the whole interface (for screenshots): every object tagged "Canvas" and
// whatever registers itself (name tags). The first instance registers.
class UIHider : public engine::Behaviour {
public:
    static constexpr const char* CANVAS_TAG = "Canvas";

    static engine::Ref<UIHider>& Instance();

    std::vector<engine::Ref<engine::GameObject>> objectsToHide;
    bool isUIEnabled = true;
    std::vector<engine::Ref<engine::GameObject>> taggedCanvas;

    void Awake() override;
    void Start() override;
    void Update() override;
    // Shows the tagged canvases again (registered name tags are left as they are).
    void OnDisable() override;

    // Registers an object and gives it the current visibility.
    void AddObject(engine::GameObject& UIObject);
};
