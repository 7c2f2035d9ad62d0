#pragma once

#include "engine/math/Vector2.h"

namespace engine {

// One pointer event as handlers see it. Positions are screen pixels from the bottom-left corner.
// Pointer ids: touches use their finger id (0 and up); mouse buttons use -1 (left), -2 (right),
// -3 (middle).
struct PointerEventData {
    int pointerId = -1;
    Vector2 position;       // where the pointer is now
    Vector2 delta;          // movement since the previous event of this pointer
    Vector2 pressPosition;  // where the current press began
};

// Handler interfaces a Behaviour derives from (besides Behaviour) to receive pointer events from
// the EventSystem. Only active and enabled behaviours receive them.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};

}  // namespace engine
