// The game's own screens drawn offscreen: their panels, buttons and texts show where their elements are.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "content/match/MatchContent.h"
#include "engine/App.h"
#include "engine/AppFind.h"
#include "engine/SceneManager.h"
#include "engine/platform/Screen.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/OffscreenContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/app/Utils.h"
#include "tests/support/TempDir.h"

namespace {

// The framebuffer is a quarter of the screen's size each way: the UI scales down to it.
constexpr int kWidth = 320, kHeight = 180, kScale = 4;

class ContentRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.Create(kWidth, kHeight)) << context.error();
        app.screen().width = kWidth * kScale;
        app.screen().height = kHeight * kScale;
        content::RegisterContent(app);
        renderer = std::make_unique<engine::gl::GlRenderer>(app);
        ASSERT_TRUE(renderer->Initialize());
    }
    void TearDown() override { renderer.reset(); }

    void Show(const char* scene) {
        ASSERT_TRUE(app.sceneManager().LoadScene(scene));
        for (int i = 0; i < 5; ++i) app.Step(0.02f);
        ASSERT_EQ(app.sceneManager().activeSceneName(), scene);
        renderer->RenderFrame(kWidth, kHeight);
        pixels = renderer->ReadPixels(kWidth, kHeight);
    }

    // Counts the framebuffer pixels inside an element's screen rect that `match` accepts.
    template <class Match>
    int CountInside(const engine::GameObject& element, Match match) const {
        const engine::Rect r = element.GetComponent<engine::RectTransform>()->GetWorldRect();
        int count = 0;
        for (int y = static_cast<int>(r.yMin()) / kScale + 1; y < static_cast<int>(r.yMax()) / kScale - 1;
             ++y)
            for (int x = static_cast<int>(r.xMin()) / kScale + 1; x < static_cast<int>(r.xMax()) / kScale - 1;
                 ++x) {
                const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4;
                if (match(pixels[i], pixels[i + 1], pixels[i + 2])) ++count;
            }
        return count;
    }

    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "client", .dataDir = dir.path()}};
    engine::App::Scope scope{app};
    engine::gl::OffscreenContext context;
    std::unique_ptr<engine::gl::GlRenderer> renderer;
    std::vector<uint8_t> pixels;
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
        const auto orange = [](int r, int g, int b) { return r > 200 && g > 100 && g < 170 && b < 80; };
        const auto light = [](int r, int g, int b) { return r > 230 && g > 200 && b > 180; };
        EXPECT_GT(CountInside(button->gameObject(), orange), 100);
        EXPECT_GT(CountInside(button->gameObject(), light), 5) << "the caption";
    }
    EXPECT_EQ(shown, 2);
}

TEST_F(ContentRender, MapShowsItsGroundUnderTheSky) {
    Show(content::kMapScene);
    const auto at = [this](int x, int y) {
        return &pixels[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
    };
    const uint8_t* ground = at(kWidth / 2, kHeight * 3 / 4);
    EXPECT_GT(ground[1], ground[0] + 30) << "green";
    const uint8_t* sky = at(kWidth / 2, 2);
    EXPECT_GT(sky[2], 200) << "blue";
}

}  // namespace
