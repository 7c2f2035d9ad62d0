/*
 * Moves uvRect by speed times deltaTime each frame, so the pace does not depend on the frame rate:
 * x = 0.5 over 0.02 s adds 0.01.
 */
#include "game/app/ui/BackgroundScroller.h"

#include "engine/App.h"
#include "engine/GameObject.h"

void BackgroundScroller::Start() {
    img = engine::Ref<engine::RawImage>(GetComponent<engine::RawImage>());
}

void BackgroundScroller::Update() {
    engine::RawImage* image = img.Get();
    if (!image) return;
    const float dt = app().time().deltaTime;
    const engine::Rect& uv = image->uvRect;
    image->uvRect = engine::Rect(uv.x + x * dt, uv.y + y * dt, uv.width, uv.height);
}
