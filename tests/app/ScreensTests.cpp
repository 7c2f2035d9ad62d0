/*
 * Drives the interface pieces the way a player would, with key presses and passing time, and
 * checks which objects are shown. Components are created and wired by hand, then usually given one
 * frame to start before the test acts on them. Anything animated or timed is checked after
 * stepping past its duration, since showing and hiding may take several frames. A last group
 * covers layout: safe area insets, automatic scrolling, and holding scrolled content in place
 * during the first frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/app/Utils.h"
#include "game/app/ui/AutoScroll.h"
#include "game/app/ui/ExitWindowHandler.h"
#include "game/app/ui/InfoSideBar.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/app/ui/SafeAreaPanel.h"
#include "game/app/ui/ScrollFix.h"
#include "game/app/ui/Toast.h"
#include "game/app/ui/UIHider.h"
#include "game/app/ui/ViewManager.h"
#include "tests/app/AppShellFixture.h"

namespace {

struct ScreensTest : apptest::AppShellFixture {};

// The second hint replaces the first after 3 s. At 5.5 s the first timer's 5 s are over and the
// bar must still be up, and at 13.1 s the second hint's 10 s have passed too.
TEST_F(ScreensTest, SideBarHintKeepsItsFullDurationWhenReShown) {
    engine::GameObject& bar = app.CreateGameObject("SideBar");
    bar.AddComponent<engine::Image>();
    auto& logo = app.CreateGameObject("Logo").AddComponent<engine::Image>();
    auto& text = app.CreateGameObject("Text").AddComponent<engine::Text>();
    auto& sideBar = app.CreateGameObject("InfoSideBar").AddComponent<InfoSideBar>();
    sideBar.sideBarObject = engine::Ref<engine::GameObject>(bar);
    sideBar.sideBarLogoImage = engine::Ref<engine::Image>(logo);
    sideBar.sideBarText = engine::Ref<engine::Text>(text);
    // The type passed to ShowSideBar selects one of these entries, which supplies the bar's colour
    // and the logo's sprite. The text comes from the call.
    sideBar.sideBars = {{InfoSideBar::SIDEBAR_TYPE::WARNING, engine::Color::red(), "warning_icon", ""},
                        {InfoSideBar::SIDEBAR_TYPE::TIP, engine::Color::green(), "tip_icon", ""}};
    // The bar starts hidden, so the first check shows that ShowSideBar turns it on.
    bar.SetActive(false);
    Step();

    sideBar.ShowSideBar(InfoSideBar::SIDEBAR_TYPE::WARNING, "You hold the bomb!", 5);
    EXPECT_TRUE(bar.activeSelf());
    EXPECT_EQ(bar.GetComponent<engine::Image>()->color, engine::Color::red());
    EXPECT_EQ(logo.sprite, "warning_icon");
    StepFor(3);
    sideBar.ShowSideBar(InfoSideBar::SIDEBAR_TYPE::TIP, "Pass it on", 10);
    EXPECT_EQ(sideBar.openedSideBarType(), InfoSideBar::SIDEBAR_TYPE::TIP);
    EXPECT_EQ(text.text, "Pass it on");
    EXPECT_EQ(logo.sprite, "tip_icon");
    StepFor(2.5f);
    EXPECT_TRUE(bar.activeSelf()) << "the first hint's timer must not cut the second short";
    EXPECT_TRUE(sideBar.isSideBarActive());
    StepFor(7.6f);
    EXPECT_FALSE(bar.activeSelf());
    EXPECT_FALSE(sideBar.isSideBarActive());

    // Without a duration the bar stays until hidden.
    sideBar.ShowSideBar(InfoSideBar::SIDEBAR_TYPE::TIP, "Stay", 0);
    // 20 s is longer than either timed hint, so a timer left over from them would have hidden the
    // bar by now.
    StepFor(20);
    EXPECT_TRUE(bar.activeSelf());
    sideBar.HideSideBar();
    EXPECT_FALSE(bar.activeSelf());
}

TEST_F(ScreensTest, LoadingScreenHidesTheCancelButtonOnlyWhenOpening) {
    View& panel = MakeView("LoadingPanel", View::Animations::FADE_ONLY);
    engine::GameObject& cancel = app.CreateGameObject("Cancel", &panel.transform());
    auto& text = app.CreateGameObject("LoadingText", &panel.transform()).AddComponent<engine::Text>();
    auto& loading = app.CreateGameObject("LoadingScreen").AddComponent<LoadingScreen>();
    loading.loadingPanel = engine::Ref<View>(panel);
    loading.loadingText = engine::Ref<engine::Text>(text);
    loading.cancelSessionButton = engine::Ref<engine::GameObject>(cancel);
    Step();

    // A toast is put up first because opening the loading screen has to dismiss it.
    Toast::Show("Lobby not found", 3);
    loading.ShowLoadingScreen("Creating lobby...", false);
    EXPECT_FALSE(Toast::isShowing());
    EXPECT_TRUE(panel.gameObject().activeSelf());
    EXPECT_FALSE(cancel.activeSelf());
    EXPECT_EQ(text.text, "Creating lobby...");
    // The button is switched on by hand while the panel is open. The next call only changes the
    // text, so progress messages do not take the button away again.
    loading.CancelButtonStatus(true);
    loading.ShowLoadingScreen("Joining relay...", true);
    EXPECT_TRUE(cancel.activeSelf()) << "an open panel keeps the button as it was";
    EXPECT_EQ(text.text, "Joining relay...");

    loading.HideLoadingScreen();
    // The panel stays active while it fades out, so it counts as closed only after this wait.
    StepFor(0.6f);
    EXPECT_FALSE(panel.gameObject().activeSelf());
    // Opening anew hides the button again, although it was on before and the second argument is
    // now true.
    loading.ShowLoadingScreen("Again", true);
    EXPECT_FALSE(cancel.activeSelf());
}

// Sets up a main menu, a quit panel and one more panel for the Escape key to choose between. The
// quit panel's animation is a parameter because quitting depends on it.
struct QuitDialogTest : apptest::AppShellFixture {
    View* menu = nullptr;
    View* exitPanel = nullptr;
    View* stacked = nullptr;
    ExitWindowHandler* exit = nullptr;

    void Build(View::Animations exitAnimation) {
        menu = &MakeView("MainMenu");
        menu->gameObject().SetActive(true);
        exitPanel = &MakeView("ExitPanel", exitAnimation);
        stacked = &MakeView("Settings", View::Animations::NONE, true);
        auto& views = app.CreateGameObject("ViewManager").AddComponent<ViewManager>();
        // The default view is set before the first frame, so the manager starts with the main menu
        // as its current view.
        views.defaultView = engine::Ref<View>(*menu);
        exit = &app.CreateGameObject("Exit").AddComponent<ExitWindowHandler>();
        exit->exitPanel = engine::Ref<View>(*exitPanel);
        Step();
    }
};

TEST_F(QuitDialogTest, EscapeInTheMainMenuOpensAndClosesTheQuitDialog) {
    Build(View::Animations::POPUP);
    Press(engine::KeyCode::Escape);
    EXPECT_TRUE(exit->isExit);
    EXPECT_TRUE(exitPanel->gameObject().activeSelf());
    // The opening animation is given time to finish before Escape is pressed again, so that the
    // second press meets a fully open panel.
    StepFor(0.6f);
    Press(engine::KeyCode::Escape);
    StepFor(0.6f);
    EXPECT_FALSE(exit->isExit);
    EXPECT_FALSE(exitPanel->gameObject().activeSelf());

    // With a stacked panel open Escape closes that panel, not the game.
    stacked->Show();
    // One press must do one thing: the stacked panel closes, and the quit dialog must not open
    // from the same key.
    Press(engine::KeyCode::Escape);
    EXPECT_FALSE(stacked->gameObject().activeSelf());
    EXPECT_FALSE(exitPanel->gameObject().activeSelf());
    EXPECT_FALSE(exit->isExit);
}

TEST_F(QuitDialogTest, QuitHappensWhenTheAnimatedCloseCompletes) {
    Build(View::Animations::POPUP);
    Press(engine::KeyCode::Escape);
    StepFor(0.6f);
    exit->ExitGame();
    // ExitGame only starts the closing animation. The request to quit follows when that ends, so
    // the player sees the panel close first.
    EXPECT_FALSE(app.application().quitRequested());
    StepFor(0.6f);
    EXPECT_TRUE(app.application().quitRequested());
}

TEST_F(QuitDialogTest, CancelClosesWithoutQuitting) {
    Build(View::Animations::POPUP);
    Press(engine::KeyCode::Escape);
    // No time is stepped between the key press and the cancel, so closing must also work on a
    // panel that has only just been opened.
    exit->CancelExit();
    StepFor(0.6f);
    EXPECT_FALSE(exit->isExit);
    EXPECT_FALSE(exitPanel->gameObject().activeSelf());
    EXPECT_FALSE(app.application().quitRequested());
}

// The quit hangs on the completion of an animated close. With no animation the panel still closes,
// but the application keeps running, so a working quit panel needs an animation.
TEST_F(QuitDialogTest, APlainQuitPanelNeverQuits) {
    Build(View::Animations::NONE);
    Press(engine::KeyCode::Escape);
    exit->ExitGame();
    StepFor(0.6f);
    EXPECT_FALSE(exitPanel->gameObject().activeSelf());
    EXPECT_FALSE(app.application().quitRequested());
}

TEST_F(ScreensTest, F5HidesAndRestoresTheInterface) {
    // Both canvases exist and carry their tag before the hider's first frame. Objects made later
    // are announced through AddObject.
    engine::GameObject& canvasA = app.CreateGameObject("HUD");
    canvasA.SetTag("Canvas");
    engine::GameObject& canvasB = app.CreateGameObject("Chat");
    canvasB.SetTag("Canvas");
    auto& hider = app.CreateGameObject("UIHider").AddComponent<UIHider>();
    Step();
    engine::GameObject& nameTag = app.CreateGameObject("NameTag");
    hider.AddObject(nameTag);
    engine::GameObject& doomed = app.CreateGameObject("Doomed");
    hider.AddObject(doomed);
    // The destroyed object stays registered with the hider, and the next toggle has to pass over
    // it.
    app.Destroy(doomed);

    Press(engine::KeyCode::F5);
    EXPECT_FALSE(canvasA.activeSelf());
    EXPECT_FALSE(canvasB.activeSelf());
    EXPECT_FALSE(nameTag.activeSelf());
    engine::GameObject& lateTag = app.CreateGameObject("LateTag");
    // Registration applies the current state at once, otherwise a tag created while the interface
    // is hidden would be visible on its own.
    hider.AddObject(lateTag);
    EXPECT_FALSE(lateTag.activeSelf()) << "registered while hidden";

    Press(engine::KeyCode::F5);
    EXPECT_TRUE(canvasA.activeSelf());
    EXPECT_TRUE(canvasB.activeSelf());
    EXPECT_TRUE(nameTag.activeSelf());
    EXPECT_TRUE(lateTag.activeSelf());

    Press(engine::KeyCode::F5);
    // The interface is hidden when the hider is disabled. The canvases must come back, since no
    // key press would reach the hider to restore them.
    hider.SetEnabled(false);
    EXPECT_TRUE(canvasA.activeSelf()) << "disabling shows the canvases again";
    EXPECT_FALSE(nameTag.activeSelf()) << "name tags are left as they are";
}

// The safe area becomes anchors, which are fractions of the screen. An inset on one side only is
// copied to the other: 2340 - 2200 leaves 140 on the right, so the left anchor is 140/2340, about
// 0.06, and the panel stays centred.
TEST_F(ScreensTest, SafeAreaEvensOutTheHorizontalInsets) {
    app.screen().width = 2340;
    app.screen().height = 1080;
    engine::GameObject& panel = app.CreateGameObject("SafeArea", &Canvas().transform());
    panel.AddComponent<engine::RectTransform>();
    auto& safe = panel.AddComponent<SafeAreaPanel>();
    auto& rect = *panel.GetComponent<engine::RectTransform>();
    struct Case {
        engine::Rect area;
        float left, right, bottom, top;
    };
    // In the third row both sides already have an inset, 100 and 240, and each keeps its own. The
    // vertical insets are taken as they are in all four rows.
    const std::vector<Case> cases = {
        {{0, 0, 2200, 1080}, 1 - 2200.0f / 2340, 2200.0f / 2340, 0, 1},  // notch on the right
        {{140, 0, 2200, 1080}, 140.0f / 2340, 1 - 140.0f / 2340, 0, 1},  // notch on the left
        {{100, 40, 2000, 1000}, 100.0f / 2340, 2100.0f / 2340, 40.0f / 1080, 1040.0f / 1080},
        {{0, 0, 2340, 1080}, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        safe.RefreshPanel(c.area);
        EXPECT_NEAR(rect.anchorMin().x, c.left, 1e-5f);
        EXPECT_NEAR(rect.anchorMax().x, c.right, 1e-5f);
        EXPECT_NEAR(rect.anchorMin().y, c.bottom, 1e-5f);
        EXPECT_NEAR(rect.anchorMax().y, c.top, 1e-5f);
    }
    // Without a display there is nothing to fit (and nothing to divide by).
    app.screen().width = 0;
    safe.RefreshPanel({0, 0, 100, 100});
    EXPECT_NEAR(rect.anchorMax().x, 1, 1e-5f);
}

TEST_F(ScreensTest, AutoScrollRunsPassesUntilStopped) {
    engine::GameObject& view = app.CreateGameObject("Scroll", &Canvas().transform());
    view.AddComponent<engine::RectTransform>().SetSizeDelta({400, 100});
    auto& scroll = view.AddComponent<engine::ScrollRect>();
    engine::GameObject& content = app.CreateGameObject("Content", &view.transform());
    auto& contentRect = content.AddComponent<engine::RectTransform>();
    // The content is 2000 wide in a view of 400, so there are 1600 units to scroll. Without that
    // excess the position could not change.
    contentRect.SetSizeDelta({2000, 100});
    scroll.content = engine::Ref<engine::RectTransform>(contentRect);
    auto& autoScroll = app.CreateGameObject("AutoScroll").AddComponent<AutoScroll>();
    autoScroll.scrollRect = engine::Ref<engine::ScrollRect>(scroll);
    autoScroll.ScrollTime = 1;
    Step();

    autoScroll.StartScroll();
    StepFor(0.5f);
    // Half of a one-second pass should be near the middle. The tolerance allows for whole frames
    // and for the frame in which the scroll starts.
    EXPECT_NEAR(scroll.horizontalNormalizedPosition(), 0.52f, 0.03f);
    StepFor(0.6f);
    // After 1.1 s the first pass is over and the second has run for about 0.1 s, so the position
    // is low again.
    EXPECT_LT(scroll.horizontalNormalizedPosition(), 0.2f) << "a new pass starts from 0";

    // The stop is confirmed through a debug message, so debug logs are switched on before the
    // capture is read.
    Utils::enableDebugLogs() = true;
    engine::LogCapture capture(app.log());
    autoScroll.StopScroll();
    // The wait is longer than a full pass, so the scroll may finish its current pass before it
    // stops. Only then is the position sampled and compared.
    StepFor(1.2f);
    EXPECT_TRUE(capture.Contains("Stopped Scrolling"));
    float stoppedAt = scroll.horizontalNormalizedPosition();
    StepFor(0.5f);
    EXPECT_EQ(scroll.horizontalNormalizedPosition(), stoppedAt);
}

TEST_F(ScreensTest, ScrollFixPinsTheContentForTheFirstFrameThenRestoresMovement) {
    engine::GameObject& view = app.CreateGameObject("Scroll", &Canvas().transform());
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    {
        // The scope holds back the components' start-up until all of this is built, so ScrollFix
        // finds the scroll view, its content and the elastic movement already set.
        engine::App::BuildScope build(app);
        view.AddComponent<engine::RectTransform>().SetSizeDelta({400, 300});
        scroll = &view.AddComponent<engine::ScrollRect>();
        scroll->movementType = engine::ScrollRect::MovementType::Elastic;
        engine::GameObject& contentObject = app.CreateGameObject("Content", &view.transform());
        content = &contentObject.AddComponent<engine::RectTransform>();
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        // The left edge is 25 and the top edge 40 away from their pinned places. The right edge is
        // moved too, so that the test can tell it is left alone.
        content->SetOffsetMin({25, -900});
        content->SetOffsetMax({-10, -40});
        scroll->content = engine::Ref<engine::RectTransform>(*content);
        view.AddComponent<ScrollFix>();
    }
    ScrollFix& fix = *view.GetComponent<ScrollFix>();
    // No frame has run yet: the clamping and pinning must be done as soon as the scope closes,
    // before anything is drawn out of place.
    EXPECT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Clamped);
    EXPECT_EQ(content->offsetMin().x, 0);
    EXPECT_EQ(content->offsetMax().y, 0);
    EXPECT_EQ(content->offsetMax().x, -10) << "only the left and top edges are pinned";
    Step();
    EXPECT_TRUE(fix.StopFix);
    // The original type has to be remembered and put back, not replaced by a fixed one, or the
    // list would lose its elastic pull.
    EXPECT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Elastic);

    // After the first frame the content may move again.
    content->SetOffsetMin({30, content->offsetMin().y});
    Step();
    EXPECT_EQ(content->offsetMin().x, 30);
}

}  // namespace
