#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/ui/RawImage.h"

// Slides a repeating background picture: the raw image's texture rectangle moves at (x, y) per
// second, keeping its size.
class BackgroundScroller : public engine::Behaviour {
public:
    engine::Ref<engine::RawImage> img;  // the raw image on the same object, taken when it starts
    float x = 0;                        // texture widths per second
    float y = 0;                        // texture heights per second

    void Start() override;
    void Update() override;
};
