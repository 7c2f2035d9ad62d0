/*
 * Draws UI elements over a black camera background and counts pixels by colour inside and outside
 * the rectangle they should fill. The frame and the canvas are both 96 x 64, so a canvas pixel is
 * a framebuffer pixel. Tests place elements with AddElement, set their components, call Render and
 * then check the counts from CountIn; a count of zero outside shows that nothing spilled over. The
 * canvas made in SetUp belongs to the App and is the root of the tree.
 */
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "tests/render/RenderFixture.h"

namespace rendertest {
namespace {

using engine::Color;
using engine::Vector2;

class UiRender : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        AddCamera({0, 0, -5}, {0, 0, 0});  // clears to black under the UI
        canvas = &app.CreateGameObject("canvas");
        canvas->AddComponent<engine::RectTransform>();
    }

    // A child element of `size` centred at `centre` (canvas pixels from the bottom-left corner).
    engine::GameObject& AddElement(engine::GameObject& parent, Vector2 size, Vector2 centre) {
        engine::GameObject& object = app.CreateGameObject("element", &parent.transform());
        auto& rect = object.AddComponent<engine::RectTransform>();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetSizeDelta(size);
        // Anchored at the parent's bottom-left corner, the position is relative to it, so that
        // corner is taken off. A 60 x 40 panel centred at (48, 32) has its corner at (18, 12), and
        // a label with the same centre gets (30, 20). The parent needs its RectTransform and its
        // own place first.
        const engine::Rect parentRect = parent.GetComponent<engine::RectTransform>()->GetWorldRect();
        rect.SetAnchoredPosition(centre - Vector2{parentRect.x, parentRect.y});
        return object;
    }

    // Pixels matching `match` inside and outside the canvas-pixel rectangle [x0, x1) x [y0, y1).
    template <class Match>
    std::pair<int, int> CountIn(int x0, int y0, int x1, int y1, Match match) const {
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!match(At(x, y))) continue;
                // Rows run down from the top, canvas y runs up from the bottom: row 63 is y = 0.
                const int canvasY = kHeight - 1 - y;
                (x >= x0 && x < x1 && canvasY >= y0 && canvasY < y1 ? inside : outside)++;
            }
        return {inside, outside};
    }

    engine::GameObject* canvas = nullptr;
};

TEST_F(UiRender, PanelWithTextDrawsInsideItsRect) {
    engine::GameObject& panel = AddElement(*canvas, {60, 40}, {48, 32});
    panel.AddComponent<engine::Image>().color = Color::blue();
    engine::GameObject& label = AddElement(panel, {56, 36}, {48, 32});
    auto& text = label.AddComponent<engine::Text>();
    text.text = "Hi";
    text.fontSize = 24;
    text.alignment = engine::TextAlignment::Center;
    Render();
    // The panel spans 18 to 78 by 12 to 52, 2400 pixels; the text covers some of them, so the
    // limit is lower.
    const auto blue = CountIn(18, 12, 78, 52, [](Rgba p) { return p.b > 200 && p.r < 40; });
    EXPECT_GT(blue.first, 1500);
    EXPECT_EQ(blue.second, 0);
    const auto white = CountIn(20, 14, 76, 50, [](Rgba p) { return p.r > 200 && p.g > 200 && p.b > 200; });
    EXPECT_GT(white.first, 20) << "the glyphs";
    EXPECT_EQ(white.second, 0);
    EXPECT_EQ(At(2, 2).b, 0);
}

TEST_F(UiRender, RichTextColourTagsColourTheirRunAndFillCutsAnImage) {
    engine::GameObject& bar = AddElement(*canvas, {80, 10}, {48, 8});
    auto& image = bar.AddComponent<engine::Image>();
    image.color = Color::green();
    // The bar's 80 pixels start at x = 8, so green may reach x = 27 and no further.
    image.SetFillAmount(0.25f);  // only the left 20 pixels
    engine::GameObject& label = AddElement(*canvas, {90, 30}, {48, 44});
    auto& text = label.AddComponent<engine::Text>();
    text.text = "<color=#FF0000>AB</color>";
    text.fontSize = 24;
    Render();
    const auto green = CountIn(8, 3, 28, 13, [](Rgba p) { return p.g > 200; });
    EXPECT_GT(green.first, 150);
    EXPECT_EQ(green.second, 0);
    const auto red = CountIn(3, 29, 93, 59, [](Rgba p) { return p.r > 200 && p.g < 60; });
    EXPECT_GT(red.first, 20);
    EXPECT_EQ(red.second, 0);
    // A tag printed as text would lie outside the coloured run and take the default white.
    const auto white = CountIn(0, 0, kWidth, kHeight, [](Rgba p) { return p.r > 200 && p.g > 200; });
    EXPECT_EQ(white.first, 0) << "the tags are not drawn as text";
}

TEST_F(UiRender, BoldItalicAndUnderlineTagsChangeTheGlyphsDrawn) {
    engine::GameObject& label = AddElement(*canvas, {90, 40}, {48, 32});
    auto& text = label.AddComponent<engine::Text>();
    text.fontSize = 24;
    const auto lit = [](Rgba p) { return p.r > 128; };
    text.text = "AB";
    Render();
    // A copy, because the next Render replaces pixels.
    const std::vector<uint8_t> plain = pixels;
    const int plainCount = CountIn(0, 0, kWidth, kHeight, lit).first;
    struct Case {
        const char* text;
        bool more;  // more lit pixels than the plain label (bolder strokes, an added line)
    };
    for (const Case& c : {Case{"<b>AB</b>", true}, Case{"<u>AB</u>", true}, Case{"<i>AB</i>", false}}) {
        SCOPED_TRACE(c.text);
        text.text = c.text;
        Render();
        EXPECT_NE(pixels, plain);
        const int count = CountIn(0, 0, kWidth, kHeight, lit).first;
        // Slanting moves the strokes but adds little, so italic has to differ from plain in its
        // pixels while its count stays within a fifth.
        if (c.more)
            EXPECT_GT(count, plainCount + 15);
        else
            EXPECT_NEAR(count, plainCount, plainCount / 5);
    }
}

TEST_F(UiRender, ScrollViewportClipsItsContentAndCanvasGroupAlphaFadesItsTree) {
    engine::GameObject& view = AddElement(*canvas, {40, 20}, {48, 32});
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    scroll.viewport = *view.GetComponent<engine::RectTransform>();
    engine::GameObject& content = AddElement(view, {200, 200}, {48, 32});
    content.AddComponent<engine::Image>().color = Color::red();
    scroll.content = *content.GetComponent<engine::RectTransform>();
    Render();
    // The content is 200 x 200, larger than the whole frame, so clipping has to cut it to exactly
    // 28 to 68 by 22 to 42, 800 pixels.
    const auto red = CountIn(28, 22, 68, 42, [](Rgba p) { return p.r > 200; });
    EXPECT_EQ(red.first, 40 * 20);
    EXPECT_EQ(red.second, 0);

    // The group sits on the view and the image on its child, so a halved red, about 128 over
    // black, shows that alpha passes down the tree.
    view.AddComponent<engine::CanvasGroup>().alpha = 0.5f;
    Render();
    EXPECT_NEAR(At(48, 32).r, 128, 3);
}

}  // namespace
}  // namespace rendertest
