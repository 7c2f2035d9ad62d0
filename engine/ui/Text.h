#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/ui/RichText.h"

namespace engine {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A text label. With richText the text's tags (see RichText) style it; without, it is shown as is.
class Text : public Behaviour {
public:
    std::string text;
    Color color = Color::white();
    float fontSize = 36;  // canvas pixels
    bool richText = true;
    TextAlignment alignment = TextAlignment::TopLeft;

    // The characters a reader sees: the tags stripped when richText is on.
    std::string visibleText() const { return richText ? RichText::StripTags(text) : text; }
};

}  // namespace engine
