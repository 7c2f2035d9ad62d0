#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/Content.h"
#include "engine/App.h"
#include "engine/AppFind.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/app/BuildConfiguration.h"
#include "services/Services.h"
#include "services/ServicesCore.h"
#include "tests/support/TempDir.h"
#include "tests/window/XvfbServer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

bool ReadPng(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

// A text on the screen: where it is in picture pixels (top row 0) and the colour it is drawn in.
struct ShownText {
    std::string text;
    int left, top, right, bottom;
    engine::Color color;
};

// The texts the App's active scene shows whose rectangles lie on the screen.
std::vector<ShownText> TextsOnScreen(engine::App& app) {
    std::vector<engine::Text*> texts;
    app.FindObjectsOfType(texts, false);
    std::vector<ShownText> shown;
    for (engine::Text* text : texts) {
        auto* rect = text->gameObject().GetComponent<engine::RectTransform>();
        if (!text->isActiveAndEnabled() || rect == nullptr || text->visibleText().empty()) continue;
        const engine::Rect r = rect->GetWorldRect();
        const int left = static_cast<int>(r.x), right = static_cast<int>(r.x + r.width);
        const int top = kHeight - static_cast<int>(r.y + r.height), bottom = kHeight - static_cast<int>(r.y);
        if (left < 0 || top < 0 || right > kWidth || bottom > kHeight || right - left < 8 || bottom - top < 8)
            continue;
        shown.push_back({text->visibleText(), left, top, right, bottom, text->color});
    }
    return shown;
}

// Pixels inside the text's rectangle that stand out from the rectangle's own background (its most
// common colour) by far more than a background's pattern does: the text's glyphs, dimmed or not by a
// panel over them. A text drawn in its background's colour has none.
int GlyphPixels(const Picture& picture, const ShownText& text) {
    auto at = [&](int x, int y) { return &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4]; };
    std::map<uint32_t, int> counts;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x) {
            const uint8_t* p = at(x, y);
            ++counts[static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2])];
        }
    const uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    const int r = static_cast<int>(background >> 16), g = static_cast<int>((background >> 8) & 0xff),
              b = static_cast<int>(background & 0xff);
    int count = 0;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x) {
            const uint8_t* p = at(x, y);
            if (std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) > 120) ++count;
        }
    return count;
}

struct ClientScreenshotTest : ::testing::Test {
    windowtest::XvfbServer xvfb{kWidth, kHeight};
    testsupport::TempDir dir;

    void SetUp() override {
        if (xvfb.display().empty()) GTEST_SKIP() << xvfb.error();
    }

    // Runs the client (a production build) for kFrames frames in the Xvfb display with a screenshot; its
    // output goes to a log whose text is returned in `log`.
    int RunClient(const std::string& dataDir, const std::string& png, std::string& log) {
        const std::string logFile = dir.path() + "/client.log";
        const std::string command = std::string(PARTYGAME_CLIENT_ENVIRONMENT) + " DISPLAY=" + xvfb.display() +
                                    " " + PARTYGAME_CLIENT_PATH + " --frames " + std::to_string(kFrames) +
                                    " --build-type PRODUCTION --data-dir " + dataDir + " --screenshot " +
                                    png + " >" + logFile + " 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(logFile);
        std::stringstream text;
        text << in.rdbuf();
        log = text.str();
        return status;
    }

    // An App like the client's (a production build, as players get) at the window's size, in `dataDir`,
    // showing the first scene.
    static std::unique_ptr<engine::App> ClientApp(const std::string& dataDir) {
        auto app = std::make_unique<engine::App>(engine::AppOptions{.name = "client", .dataDir = dataDir});
        engine::App::Scope scope(*app);
        BuildConfiguration build;
        build.buildType = BuildConfiguration::BuildType::PRODUCTION;
        BuildConfiguration::Current() = build;
        app->screen().width = kWidth;
        app->screen().height = kHeight;
        content::RegisterContent(*app);
        app->sceneManager().LoadScene(content::kFirstScene);
        return app;
    }
    // Steps frames of 1/60 s until `done` holds, for at most 20 s of real time: the services that sign
    // in run on worker threads, so real time must pass between the frames.
    template <class F>
    static bool StepUntil(engine::App& app, F done) {
        engine::App::Scope scope(app);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done(app)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app.Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static void Step(engine::App& app, int frames) {
        engine::App::Scope scope(app);
        for (int i = 0; i < frames; ++i) app.Step(1.0f / 60);
    }

    // The screenshot shows every text of `expected` in its colour inside its rectangle.
    static void ExpectTextsDrawn(const Picture& picture, const std::vector<ShownText>& expected) {
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        ASSERT_FALSE(expected.empty()) << "the screen shows no text to look for";
        for (const ShownText& text : expected)
            EXPECT_GE(GlyphPixels(picture, text), 10)
                << "\"" << text.text << "\" at " << text.left << "," << text.top << " - " << text.right << ","
                << text.bottom << " is not drawn";
    }
};

TEST_F(ClientScreenshotTest, TheFirstRunShowsTheSignInScreenWithItsTexts) {
    const std::string png = dir.path() + "/signin.png";
    std::string log;
    ASSERT_EQ(RunClient(dir.path() + "/data", png, log), 0) << log;
    EXPECT_EQ(log.find("running headless"), std::string::npos) << log;

    auto app = ClientApp(dir.path() + "/reference");
    Step(*app, kFrames);
    ASSERT_EQ(app->sceneManager().activeSceneName(), "SignIn");
    Picture picture;
    ASSERT_TRUE(ReadPng(png, picture)) << png;
    ExpectTextsDrawn(picture, TextsOnScreen(*app));
}

// The guest button of the SignIn screen, once it is shown; null when there is none.
engine::Button* GuestButton(engine::App& app) {
    std::vector<engine::Button*> buttons;
    app.FindObjectsOfType(buttons, false);
    for (engine::Button* button : buttons)
        if (button->gameObject().name().find("Guest") != std::string::npos && button->isActiveAndEnabled())
            return button;
    return nullptr;
}

// The guest press signs in and opens "Menu"; the next start signs in with the stored session and
// opens "Menu" again, which the client's screenshot shows. Disabled until the SignIn screen's guest
// press reaches "Menu".
TEST_F(ClientScreenshotTest, DISABLED_AfterAGuestSignInTheNextRunShowsTheMenu) {
    const std::string data = dir.path() + "/data";
    auto inMenu = [](engine::App& app) { return app.sceneManager().activeSceneName() == "Menu"; };
    std::vector<ShownText> expected;
    {
        auto app = ClientApp(data);
        // A player presses once the screen is up and the services have started.
        auto ready = [](engine::App& a) {
            services::Services* online = services::Services::Find(a);
            return GuestButton(a) != nullptr && online != nullptr &&
                   online->Core().State() == services::ServicesState::Initialized;
        };
        ASSERT_TRUE(StepUntil(*app, ready)) << "no guest sign-in button on a started SignIn screen";
        {
            engine::App::Scope scope(*app);
            GuestButton(*app)->Click();
        }
        ASSERT_TRUE(StepUntil(*app, inMenu)) << app->sceneManager().activeSceneName();
        engine::App::Scope scope(*app);
        app->NotifyQuit();
    }
    {
        // What the Menu shows once a signed-in player starts the client.
        auto app = ClientApp(data);
        ASSERT_TRUE(StepUntil(*app, inMenu)) << app->sceneManager().activeSceneName();
        Step(*app, kFrames);
        expected = TextsOnScreen(*app);
        engine::App::Scope scope(*app);
        app->NotifyQuit();
    }
    const std::string png = dir.path() + "/menu.png";
    std::string log;
    ASSERT_EQ(RunClient(data, png, log), 0) << log;
    Picture picture;
    ASSERT_TRUE(ReadPng(png, picture)) << png;
    ExpectTextsDrawn(picture, expected);
}

}  // namespace
