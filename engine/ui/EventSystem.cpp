/*
 * Turns raw pointer positions into handler calls on scene objects. Each pointer id has a
 * PointerState that remembers its last position, the hovered object and, between press and
 * release, the objects chosen for pointer-up, click and drag. An entry point looks up that state,
 * builds the event data, hit-tests the point, updates hover and then sends its events to the
 * nearest handlers. Since handlers run arbitrary code that may call back in here and grow the
 * pointer list, state is written before handlers are called and looked up again by index
 * afterwards.
 */
#include "engine/ui/EventSystem.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// Components that may receive events: not being destroyed, and behaviours only while active and
// enabled.
bool Receives(const Component& c) {
    // Components that are not Behaviours have no enabled flag, so only a pending destroy stops
    // them.
    if (c.IsDestroyPending()) return false;
    auto* b = dynamic_cast<const Behaviour*>(&c);
    return !b || b->isActiveAndEnabled();
}

template <class H>
bool HasHandler(const GameObject& object) {
    for (const auto& c : object.components())
        if (dynamic_cast<H*>(c.get()) && Receives(*c)) return true;
    return false;
}

// The object itself or its nearest parent with a handler of kind H.
template <class H>
GameObject* FindHandler(GameObject* start) {
    // A null start is allowed and finds nothing, so a missed hit test can be passed straight in.
    for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent())
        if (HasHandler<H>(t->gameObject())) return &t->gameObject();
    return nullptr;
}

// Calls every handler of kind H on `object`. Components added by a handler are not called this time.
template <class H>
void ExecuteOn(GameObject* object, PointerEventData& data, void (H::*method)(PointerEventData&)) {
    // Null is accepted here too, which lets callers pass targets that were not found. An object
    // destroyed by an earlier handler of the same event sequence is skipped.
    if (!object || object->IsDestroyPending()) return;
    // The count taken up front leaves out components added during the loop; the second bound
    // covers a list that a handler made shorter.
    const size_t count = object->components().size();
    for (size_t i = 0; i < count && i < object->components().size(); ++i) {
        Component* c = object->components()[i].get();
        // Receives is asked just before each call, because the previous handler may have disabled
        // or destroyed this component.
        if (auto* handler = dynamic_cast<H*>(c); handler && Receives(*c)) (handler->*method)(data);
    }
}

// Finds the nearest object with a handler and calls its handlers there only; the event does not
// travel further up. Returns that object, or null when there is none.
template <class H>
GameObject* Dispatch(GameObject* start, PointerEventData& data, void (H::*method)(PointerEventData&)) {
    GameObject* target = FindHandler<H>(start);
    ExecuteOn<H>(target, data, method);
    return target;
}

}  // namespace

EventSystem& EventSystem::Of(App& app) {
    return app.System<EventSystem>(kOrder);
}

InputField* EventSystem::focusedInputField() const {
    return focused_.Get();
}

void EventSystem::SetFocusedInputField(InputField* field) {
    // The new field is stored before the old one is deactivated. The old field clears the focus
    // only if it still holds it, so with the reverse order it would take part in the switch
    // instead of just ending its edit.
    Ref<InputField> old = focused_;
    focused_ = field;
    if (old && old.Get() != field) old->DeactivateInputField();
}

// Finds the state for an id or adds one. Adding can move the vector's storage, so the returned
// reference holds only until the next new id; an index stays good because states are not removed.
EventSystem::PointerState& EventSystem::StateOf(int pointerId) {
    for (auto& state : pointers_)
        if (state.id == pointerId) return state;
    PointerState& state = pointers_.emplace_back();
    state.id = pointerId;
    return state;
}

// Also advances the stored position, so call it once per input event: a second call with the same
// position would give a delta of zero. The delta must be taken before the position is overwritten.
PointerEventData EventSystem::MakeData(PointerState& state, Vector2 position) {
    PointerEventData data;
    data.pointerId = state.id;
    data.position = position;
    data.delta = position - state.position;
    data.pressPosition = state.pressPosition;
    state.position = position;
    return data;
}

// Depth-first walk in which every later match overwrites hit, so the last one visited wins.
// Returning early from visit drops the object and its whole subtree.
GameObject* EventSystem::Raycast(Vector2 screenPosition) {
    GameObject* hit = nullptr;
    auto visit = [&](auto& self, Transform& t) -> void {
        GameObject& object = t.gameObject();
        if (!object.activeInHierarchy() || object.IsDestroyPending()) return;
        RectTransform* rect = nullptr;
        bool target = false;
        // Matches are only noted during this loop and judged after it, so a blocking group counts
        // wherever it stands among the components.
        for (const auto& c : object.components()) {
            if (c->IsDestroyPending()) continue;
            if (auto* group = dynamic_cast<CanvasGroup*>(c.get());
                group && group->enabled() && !group->blocksRaycasts)
                return;  // the whole subtree is transparent to the pointer
            if (!rect) rect = dynamic_cast<RectTransform*>(c.get());
            if (auto* image = dynamic_cast<Image*>(c.get());
                image && image->raycastTarget && image->enabled())
                target = true;
        }
        if (target && rect && rect->ContainsScreenPoint(screenPosition)) hit = &object;
        // Children are visited even when the point lies outside the parent's rectangle, so a child
        // that sticks out can still be hit.
        for (size_t i = 0; i < t.children().size(); ++i) self(self, *t.children()[i]);
    };
    for (Transform* root : app_.activeScene().roots()) visit(visit, *root);
    for (Transform* root : app_.persistentScene().roots()) visit(visit, *root);
    return hit;
}

void EventSystem::UpdateHover(PointerState& state, GameObject* now, PointerEventData& data) {
    GameObject* old = state.hovered.Get();
    if (old == now) return;
    // Stored before the handlers run, so a nested call sees the new hover. The state reference is
    // not used below this point, as a handler may invalidate it.
    state.hovered = now;
    // For example, moving from Panel/A to Panel/B finds Panel as the common ancestor: A gets exit,
    // B gets enter and Panel gets nothing. With no old or new object there is no common ancestor,
    // and the walk goes up to the root.
    const Transform* common = nullptr;
    if (old && now)
        for (const Transform* t = &old->transform(); t && !common; t = t->parent())
            if (now->transform().IsChildOf(*t)) common = t;
    // Exit and enter go from the object up to (not including) the common ancestor, child first.
    for (Transform* t = old ? &old->transform() : nullptr; t && t != common; t = t->parent())
        ExecuteOn<IPointerExitHandler>(&t->gameObject(), data, &IPointerExitHandler::OnPointerExit);
    for (Transform* t = now ? &now->transform() : nullptr; t && t != common; t = t->parent())
        ExecuteOn<IPointerEnterHandler>(&t->gameObject(), data, &IPointerEnterHandler::OnPointerEnter);
}

void EventSystem::PointerDown(int pointerId, Vector2 screenPosition) {
    // Handlers may add pointer states: refer to this one by index.
    const size_t index = size_t(&StateOf(pointerId) - pointers_.data());
    PointerState* state = &pointers_[index];
    // Must come before MakeData, which copies the press position into the event.
    state->pressPosition = screenPosition;
    PointerEventData data = MakeData(*state, screenPosition);
    // A touch may land far from where this pointer was last seen; that jump is not reported as
    // movement.
    data.delta = Vector2::zero();
    GameObject* hit = Raycast(screenPosition);
    // Hover comes first, so a touch that was not hovering gets its enter before the down event.
    UpdateHover(*state, hit, data);

    // Runs before the down handlers, so the old field raises onEndEdit before a newly pressed
    // field takes the focus.
    if (InputField* field = focused_.Get()) {
        const bool onField = hit && hit->transform().IsChildOf(field->transform());
        if (!onField) field->DeactivateInputField();
    }

    GameObject* pressed = Dispatch<IPointerDownHandler>(hit, data, &IPointerDownHandler::OnPointerDown);
    GameObject* click = FindHandler<IPointerClickHandler>(hit);
    // The handlers above may have moved the vector's storage, so the pointer is fetched again.
    state = &pointers_[index];
    state->pressed = true;
    state->dragging = false;
    // An object with only a click handler still counts as pressed, so it gets pointer-up and a
    // drag elsewhere can cancel it.
    state->press = pressed ? pressed : click;
    state->click = click;
    state->drag = FindHandler<IDragHandler>(hit);
}

void EventSystem::PointerDrag(int pointerId, Vector2 screenPosition) {
    const size_t index = size_t(&StateOf(pointerId) - pointers_.data());
    // PointerMove forwards here on the opposite value of the same flag, so the two cannot bounce a
    // call back and forth.
    if (!pointers_[index].pressed) {
        PointerMove(pointerId, screenPosition);
        return;
    }
    PointerEventData data = MakeData(pointers_[index], screenPosition);
    UpdateHover(pointers_[index], Raycast(screenPosition), data);

    PointerState* state = &pointers_[index];
    GameObject* drag = state->drag.Get();
    // Compares squared lengths and so needs no square root. With a threshold of 10, a move of (6,
    // 8) gives 36 + 64 = 100, which just starts the drag.
    const float threshold = dragThreshold * dragThreshold;
    if (drag && !state->dragging && (screenPosition - state->pressPosition).sqrMagnitude() >= threshold) {
        // Set before the handler runs, so a nested drag event does not begin the drag twice.
        state->dragging = true;
        ExecuteOn<IBeginDragHandler>(drag, data, &IBeginDragHandler::OnBeginDrag);
        state = &pointers_[index];
        // Dragging something other than the pressed object cancels the press: no click follows.
        GameObject* press = state->press.Get();
        if (press && press != drag) {
            // Cleared before pointer-up is sent, so the later release sends neither a second
            // pointer-up nor a click.
            state->press = nullptr;
            state->click = nullptr;
            ExecuteOn<IPointerUpHandler>(press, data, &IPointerUpHandler::OnPointerUp);
            state = &pointers_[index];
        }
    }
    // The move that starts a drag also delivers its first drag event. The target is read again
    // because the handlers above may have ended the drag.
    if (state->dragging && (drag = state->drag.Get()))
        ExecuteOn<IDragHandler>(drag, data, &IDragHandler::OnDrag);
}

void EventSystem::PointerUp(int pointerId, Vector2 screenPosition) {
    const size_t index = size_t(&StateOf(pointerId) - pointers_.data());
    PointerState* state = &pointers_[index];
    // A release without a press sends nothing and leaves the stored position alone.
    if (!state->pressed) return;
    PointerEventData data = MakeData(*state, screenPosition);
    GameObject* hit = Raycast(screenPosition);
    // The targets are copied out and the state reset before any handler runs, so a nested call
    // finds the pointer already released. The drag target is kept only if a drag really began,
    // otherwise no end-drag is sent.
    GameObject* press = state->press.Get();
    GameObject* click = state->click.Get();
    GameObject* drag = state->dragging ? state->drag.Get() : nullptr;
    state->pressed = false;
    state->dragging = false;
    state->press = nullptr;
    state->click = nullptr;
    state->drag = nullptr;

    ExecuteOn<IPointerUpHandler>(press, data, &IPointerUpHandler::OnPointerUp);
    // The click handler is searched again from the release point; sliding off the button before
    // letting go gives no click.
    if (click && FindHandler<IPointerClickHandler>(hit) == click)
        ExecuteOn<IPointerClickHandler>(click, data, &IPointerClickHandler::OnPointerClick);
    ExecuteOn<IEndDragHandler>(drag, data, &IEndDragHandler::OnEndDrag);
    // A lifted finger is no longer over anything; a mouse stays where it is.
    UpdateHover(pointers_[index], pointerId >= 0 ? nullptr : Raycast(screenPosition), data);
}

void EventSystem::PointerMove(int pointerId, Vector2 screenPosition) {
    const size_t index = size_t(&StateOf(pointerId) - pointers_.data());
    if (pointers_[index].pressed) {
        PointerDrag(pointerId, screenPosition);
        return;
    }
    PointerEventData data = MakeData(pointers_[index], screenPosition);
    UpdateHover(pointers_[index], Raycast(screenPosition), data);
}

// The Send functions skip the hit test and leave pointer state alone: they record no press or
// hover, and the caller's data is passed on as it is.
GameObject* EventSystem::SendPointerDown(GameObject& target, PointerEventData& data) {
    return Dispatch<IPointerDownHandler>(&target, data, &IPointerDownHandler::OnPointerDown);
}
GameObject* EventSystem::SendPointerUp(GameObject& target, PointerEventData& data) {
    return Dispatch<IPointerUpHandler>(&target, data, &IPointerUpHandler::OnPointerUp);
}
GameObject* EventSystem::SendPointerClick(GameObject& target, PointerEventData& data) {
    return Dispatch<IPointerClickHandler>(&target, data, &IPointerClickHandler::OnPointerClick);
}
GameObject* EventSystem::SendBeginDrag(GameObject& target, PointerEventData& data) {
    return Dispatch<IBeginDragHandler>(&target, data, &IBeginDragHandler::OnBeginDrag);
}
GameObject* EventSystem::SendDrag(GameObject& target, PointerEventData& data) {
    return Dispatch<IDragHandler>(&target, data, &IDragHandler::OnDrag);
}
GameObject* EventSystem::SendEndDrag(GameObject& target, PointerEventData& data) {
    return Dispatch<IEndDragHandler>(&target, data, &IEndDragHandler::OnEndDrag);
}
GameObject* EventSystem::SendPointerEnter(GameObject& target, PointerEventData& data) {
    return Dispatch<IPointerEnterHandler>(&target, data, &IPointerEnterHandler::OnPointerEnter);
}
GameObject* EventSystem::SendPointerExit(GameObject& target, PointerEventData& data) {
    return Dispatch<IPointerExitHandler>(&target, data, &IPointerExitHandler::OnPointerExit);
}

}  // namespace engine
