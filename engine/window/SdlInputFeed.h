#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Vector2.h"

namespace engine {
class App;
}

namespace engine::window {

// Turns SDL's input events into the App's input state (keys, mouse buttons, pointer position and
// delta, scroll wheel, touches) and its user interface's pointer events (EventSystem), and types
// text into the focused input field.
//
// Positions: SDL counts window points from the top-left corner; the engine counts screen pixels
// from the bottom-left, so y is flipped against Screen::height and both axes are scaled by
// pixelsPerPoint (drawable size over window size on high-density displays).
//
// Touch: fingers get ids from 0 up, the lowest free one when they land. A finger's phase is Began
// in the frame it landed, Moved in a frame it moved, Stationary otherwise and Ended (or Canceled)
// in the frame it lifted, after which it is gone. Mouse events SDL makes up from touches are
// ignored, so a tap is not seen twice. With mouseAsTouch the primary mouse button acts as finger 0
// (for trying touch controls on a desktop); the other buttons are still mouse buttons.
//
// Per frame: Handle every event of the frame, then EndFrameEvents once before App::Step. Main
// thread only.
class SdlInputFeed {
public:
    explicit SdlInputFeed(App& app) : app_(app) {}

    // Feeds one event; events that are not input are ignored.
    void Handle(const SDL_Event& event);
    // Hands the frame's accumulated pointer delta, wheel movement and touches to Input.
    void EndFrameEvents();

    bool mouseAsTouch = false;
    float pixelsPerPoint = 1;

private:
    struct Finger {
        SDL_FingerID sdlId = 0;  // the mouse-as-touch finger uses kMouseFinger
        Touch touch;
        bool moved = false;  // moved since the last EndFrameEvents
    };
    static constexpr SDL_FingerID kMouseFinger = -1;

    Vector2 ToScreen(float x, float y) const;
    Vector2 FingerToScreen(float x, float y) const;  // normalised 0..1 window coordinates
    void Key(const SDL_KeyboardEvent& key, bool down);
    void MouseButton(const SDL_MouseButtonEvent& button, bool down);
    void MouseMotion(const SDL_MouseMotionEvent& motion);
    void FingerDown(SDL_FingerID id, Vector2 position);
    void FingerMotion(SDL_FingerID id, Vector2 position);
    void FingerUp(SDL_FingerID id, Vector2 position);
    Finger* FindFinger(SDL_FingerID id);
    int FreeFingerId() const;

    App& app_;
    Vector2 pointerDelta_;
    Vector2 scrollDelta_;
    std::vector<Finger> fingers_;
    std::vector<Touch> published_;   // reused each frame
    uint32_t heldMouseButtons_ = 0;  // bit per EventSystem mouse pointer (-1, -2, -3) held
};

}  // namespace engine::window
