// The game's own screens drawn offscreen: their panels, buttons and texts show where their elements are.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/Content.h"
#include "content/match/MatchContent.h"
#include "engine/App.h"
#include "engine/AppFind.h"
#include "engine/SceneManager.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/app/Utils.h"
#include "tests/render/RenderFixture.h"

namespace {

// The framebuffer is a quarter of the screen's size each way: the UI scales down to it.
class ContentRender : public rendertest::OffscreenFixture<320, 180, 4> {
protected:
    // The base SetUp comes first: it makes the GL context and the renderer and sets the app's
    // screen to 1280 x 720 (320 x 180 times 4). The content has to be registered before Show asks
    // for one of its scenes by name.
    void SetUp() override {
        OffscreenFixture::SetUp();
        content::RegisterContent(app);
    }

    // Loads a scene and runs it for five frames, 0.1 s in all, so the tests read it after its
    // first updates. The active scene is checked after those frames, so a scene that has moved on
    // to another by then fails here.
    void Show(const char* scene) {
        ASSERT_TRUE(app.sceneManager().LoadScene(scene));
        for (int i = 0; i < 5; ++i) app.Step(0.02f);
        ASSERT_EQ(app.sceneManager().activeSceneName(), scene);
        Render();
    }

    // Counts the framebuffer pixels inside an element's screen rect (less a pixel at each edge) that
    // `match` accepts; the part of the rect off the screen counts nothing.
    template <class Match>
    int CountInside(const engine::GameObject& element, Match match) const {
        // The rect is in screen pixels, so its edges are divided by kScale: x from 400 to 600
        // gives columns 101 to 148. For a rect wholly off the screen the start reaches or passes
        // the end, and the count is 0.
        const engine::Rect r = element.GetComponent<engine::RectTransform>()->GetWorldRect();
        const int x0 = std::max(0, static_cast<int>(r.xMin()) / kScale + 1);
        const int x1 = std::min(kWidth, static_cast<int>(r.xMax()) / kScale - 1);
        const int y0 = std::max(0, static_cast<int>(r.yMin()) / kScale + 1);
        const int y1 = std::min(kHeight, static_cast<int>(r.yMax()) / kScale - 1);
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // At counts rows from the top while y runs up from the bottom: y = 0 reads row
                // 179.
                const rendertest::Rgba p = At(x, kHeight - 1 - y);
                if (match(p.r, p.g, p.b)) ++count;
            }
        return count;
    }
};

TEST_F(ContentRender, MenuButtonsShowTheirColourAndCaptions) {
    Show(Utils::MENU_SCENE);
    std::vector<engine::Button*> buttons;
    app.FindObjectsOfType(buttons);
    int shown = 0;
    for (const engine::Button* button : buttons) {
        if (button->gameObject().name() != "ProfileButton" && button->gameObject().name() != "SignOutButton")
            continue;
        SCOPED_TRACE(button->gameObject().name());
        ++shown;
        // The two colour bands can't overlap, since orange wants green below 170 and light wants
        // it above 200: a caption pixel never counts as the button's face.
        const auto orange = [](int r, int g, int b) { return r > 200 && g > 100 && g < 170 && b < 80; };
        const auto light = [](int r, int g, int b) { return r > 230 && g > 200 && b > 180; };
        EXPECT_GT(CountInside(button->gameObject(), orange), 100);
        EXPECT_GT(CountInside(button->gameObject(), light), 5) << "the caption";
    }
    // Without this count a renamed button would be skipped and the test would pass with nothing
    // checked.
    EXPECT_EQ(shown, 2);
}

TEST_F(ContentRender, SignInShowsItsVersionLabelAtTheBottomOfASmallerScreen) {
    Show(Utils::SIGNIN_SCENE);
    engine::GameObject* label = app.Find("BuildTypeText");
    ASSERT_NE(label, nullptr);
    const auto light = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    // Pixels off the screen don't count, so this also fails when the label is placed below the
    // bottom edge.
    EXPECT_GT(CountInside(*label, light), 5);
}

TEST_F(ContentRender, TheInterfaceSpritesDrawTheirShapesNotTheirRectangles) {
    engine::GameObject& canvas = app.CreateGameObject("canvas");
    canvas.AddComponent<engine::RectTransform>();
    engine::GameObject& element = app.CreateGameObject("sprite", &canvas.transform());
    element.AddComponent<engine::RectTransform>().SetSizeDelta({400, 400});  // 100 x 100 framebuffer pixels
    auto& image = element.AddComponent<engine::Image>();
    struct Case {
        const char* sprite;
        bool centre, ringAt40Percent, corner;  // lit at the centre, at 0.4 of the width out, in a corner
    };
    for (const Case& c :
         {Case{"joystick_handle", true, true, false}, Case{"touch_button_outline", false, false, false},
          Case{"crosshair", false, true, false}, Case{"", true, true, true}}) {
        SCOPED_TRACE(c.sprite);
        image.sprite = c.sprite;
        Render();
        const auto lit = [this](int x, int y) { return At(x, y).r > 60; };
        // The element is 100 pixels wide, so (47, 47) out is 3 pixels in from both edges of a
        // corner. That is about 66 pixels from the centre, outside a circle of radius 50.
        const int cx = kWidth / 2, cy = kHeight / 2;
        EXPECT_EQ(lit(cx, cy), c.centre);
        EXPECT_EQ(lit(cx + 40, cy), c.ringAt40Percent);
        EXPECT_EQ(lit(cx + 47, cy + 47), c.corner);
    }
}

TEST_F(ContentRender, MapShowsItsGroundUnderTheSky) {
    Show(content::kMapScene);
    const rendertest::Rgba ground = At(kWidth / 2, kHeight * 3 / 4), sky = At(kWidth / 2, 2);
    EXPECT_GT(ground.g, ground.r + 30) << "green";
    EXPECT_GT(sky.b, 200) << "blue";
}

}  // namespace
