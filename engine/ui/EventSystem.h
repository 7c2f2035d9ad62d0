#pragma once

#include <vector>

#include "engine/AppSystem.h"
#include "engine/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class App;
class GameObject;
class InputField;

// Routes pointer input to user-interface elements; one per App (EventSystem::Of).
//
// Hit test: the target under a screen point is the topmost active object that has a RectTransform
// containing the point and an enabled Image with raycastTarget, skipping subtrees under a
// CanvasGroup with blocksRaycasts off. "Topmost" is the latest in hierarchy order: a depth-first walk
// of the active scene's roots, then the persistent scene's roots (kept overlays draw on top), each
// parent before its children.
//
// Dispatch: each event goes to the nearest object, from the hit object up through its parents, that
// has an active and enabled handler for it; every such handler on that object is called.
// - Down: pointer-down handlers; the object that will receive the click is remembered.
// - Drag: once the pointer has moved dragThreshold pixels from the press, begin-drag and then drag
//   events go to the nearest drag handler. When that is not the pressed object, the press is
//   cancelled (pointer-up sent, no click): dragging a scroll view does not click its buttons.
// - Up: pointer-up to the pressed object, then a click when the nearest click handler under the
//   pointer is the one found at the press, then end-drag.
// - Enter/exit: when the object under a pointer changes, exit goes to the old object and its
//   parents up to the common ancestor, enter to the new ones. A touch (id >= 0) leaves on release.
// - A press outside the focused InputField ends its editing.
//
// Main thread only. Handlers may create, destroy or deactivate objects.
class EventSystem : public AppSystem {
public:
    static constexpr int kOrder = 0;
    explicit EventSystem(App& app) : app_(app) {}

    // The App's event system (created on first use).
    static EventSystem& Of(App& app);

    // Pointer input from the window back end (or tests), positions in screen pixels.
    void PointerDown(int pointerId, Vector2 screenPosition);
    void PointerDrag(int pointerId, Vector2 screenPosition);
    void PointerUp(int pointerId, Vector2 screenPosition);
    // Movement without a press (mouse hover): only enter/exit events.
    void PointerMove(int pointerId, Vector2 screenPosition);

    // The topmost raycast target under a screen point, or null.
    GameObject* Raycast(Vector2 screenPosition);

    // Send one event straight to `target` or its nearest parent with a handler; return the object
    // that handled it (null when none did). For tests and back ends.
    GameObject* SendPointerDown(GameObject& target, PointerEventData& data);
    GameObject* SendPointerUp(GameObject& target, PointerEventData& data);
    GameObject* SendPointerClick(GameObject& target, PointerEventData& data);
    GameObject* SendBeginDrag(GameObject& target, PointerEventData& data);
    GameObject* SendDrag(GameObject& target, PointerEventData& data);
    GameObject* SendEndDrag(GameObject& target, PointerEventData& data);
    GameObject* SendPointerEnter(GameObject& target, PointerEventData& data);
    GameObject* SendPointerExit(GameObject& target, PointerEventData& data);

    // The input field being edited, or null. InputField keeps this up to date.
    InputField* focusedInputField() const;
    void SetFocusedInputField(InputField* field);

    // Pixels a pressed pointer must move before a drag begins.
    float dragThreshold = 10;

private:
    struct PointerState {
        int id = 0;
        bool pressed = false;
        bool dragging = false;
        Vector2 position;
        Vector2 pressPosition;
        Ref<GameObject> hovered;
        Ref<GameObject> press;
        Ref<GameObject> click;
        Ref<GameObject> drag;
    };

    PointerState& StateOf(int pointerId);
    PointerEventData MakeData(PointerState& state, Vector2 position);
    void UpdateHover(PointerState& state, GameObject* now, PointerEventData& data);

    App& app_;
    std::vector<PointerState> pointers_;
    Ref<InputField> focused_;
};

}  // namespace engine
