/*
 * Checks how anchors, pivot, size delta and anchored position turn into rectangles, both around
 * the element's own pivot and on the screen. Elements are built under a canvas that fills an 800
 * by 600 screen, with the origin at the lower left and y pointing up. The tests then change
 * offsets, screen size, anchors, scale or rotation and read the rectangles straight away, without
 * stepping a frame, so the results must be up to date whenever they are asked for.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

struct Layout : enginetest::UiTest<> {
    // Every element gets the same name, so tests keep the returned reference instead of looking it
    // up.
    RectTransform& Element(RectTransform& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                           Vector2 sizeDelta, Vector2 anchored) {
        auto& rt = app.CreateGameObject("element", &parent.transform()).AddComponent<RectTransform>();
        rt.SetAnchorMin(anchorMin);
        rt.SetAnchorMax(anchorMax);
        rt.SetPivot(pivot);
        rt.SetSizeDelta(sizeDelta);
        rt.SetAnchoredPosition(anchored);
        return rt;
    }
};

// A failure is reported at a line in this helper, so callers that loop need a SCOPED_TRACE to tell
// which case it was.
void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

TEST_F(Layout, AnchorsPivotAndSizePlaceTheRectangle) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        // local is measured from the pivot, screen from the lower-left corner of the screen.
        Rect local, screen;
    };
    // The size delta is added to the span between the anchors. For "stretched" that is 800 - 20 =
    // 780 by 600 - 40 = 560; the pivot sits at the centre (400, 300), so the left edge is 400 -
    // 390 = 10. For "top right" the pivot is at (800 - 10, 600 - 10) and the rectangle extends
    // left and down from it, to 790 - 80 = 710 and 590 - 40 = 550.
    const Case cases[] = {
        {"corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {0, 0, 100, 50}, {10, 20, 100, 50}},
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {0, 0},
         {-50, -25, 100, 50},
         {350, 275, 100, 50}},
        {"top right", {1, 1}, {1, 1}, {1, 1}, {80, 40}, {-10, -10}, {-80, -40, 80, 40}, {710, 550, 80, 40}},
        {"stretched",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -40},
         {0, 0},
         {-390, -280, 780, 560},
         {10, 20, 780, 560}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {0, 5}, {-400, 0, 800, 100}, {0, 5, 800, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform& rt = Element(*canvas, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.anchored);
        ExpectRect(rt.rect(), c.local);
        ExpectRect(rt.GetWorldRect(), c.screen);
        EXPECT_TRUE(Vector2::Approximately(rt.anchoredPosition(), c.anchored, 1e-3f));
    }
}

TEST_F(Layout, OffsetsMoveOneCornerAndKeepTheOther) {
    // A size delta of -100 around a centred pivot leaves 50 free on each side, so the element
    // covers 50 to 750 by 50 to 550.
    RectTransform& content = Element(*canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-100, -100}, {0, 0});
    EXPECT_TRUE(Vector2::Approximately(content.offsetMin(), {50, 50}));
    EXPECT_TRUE(Vector2::Approximately(content.offsetMax(), {-50, -50}));
    // Left offset 0 and top offset 0 (the top offset is the negated y of offsetMax).
    content.SetOffsetMin({0, content.offsetMin().y});
    // Each call passes the other axis back unchanged, so just one edge moves: first the left to 0,
    // then the top to 600.
    content.SetOffsetMax({content.offsetMax().x, 0});
    ExpectRect(content.GetWorldRect(), {0, 50, 750, 550});
    EXPECT_TRUE(Vector2::Approximately(content.offsetMin(), {0, 50}));
    EXPECT_TRUE(Vector2::Approximately(content.offsetMax(), {-50, 0}));
}

TEST_F(Layout, ResizingKeepsAnchoredPositionsAllTheWayDown) {
    RectTransform& bar = Element(*canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, 100}, {0, 0});  // top bar
    // Anchored to the middle of the bar's right edge, (800, 550). The pivot lies 20 to the left at
    // 780, and the 60 wide button starts at 720.
    RectTransform& button = Element(bar, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {60, 60}, {-20, 0});
    ExpectRect(button.GetWorldRect(), {720, 520, 60, 60});

    app.screen().width = 1000;  // the window grows
    app.screen().height = 700;
    ExpectRect(button.GetWorldRect(), {920, 620, 60, 60});
    EXPECT_TRUE(Vector2::Approximately(button.anchoredPosition(), {-20, 0}, 1e-3f));

    bar.SetSizeDelta({-200, 100});  // the bar narrows by 100 on each side; the button follows its edge
    ExpectRect(button.GetWorldRect(), {820, 620, 60, 60});
    bar.SetAnchorMin({0.5f, 1});  // anchors change, anchored position stays
    bar.SetAnchorMax({0.5f, 1});
    // With both anchors at one point the size delta is the size itself, so the old -200 no longer
    // fits and a width must be set. The bar then spans 350 to 650, and the button starts at 650 -
    // 20 - 60 = 570.
    bar.SetSizeDelta({300, 100});
    EXPECT_TRUE(Vector2::Approximately(bar.anchoredPosition(), {0, 0}, 1e-3f));
    ExpectRect(bar.GetWorldRect(), {350, 600, 300, 100});
    ExpectRect(button.GetWorldRect(), {570, 620, 60, 60});
}

TEST_F(Layout, TransformMovesScaleAndRotationReachTheScreen) {
    RectTransform& panel = Element(*canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0});
    // Moving the Transform is moving the element: the anchored position reads the result.
    panel.transform().SetLocalPosition({30, -10, 0});
    EXPECT_TRUE(Vector2::Approximately(panel.anchoredPosition(), {30, -10}));
    // Back to the centre: the points below assume that the panel covers 300 to 500 by 250 to 350.
    panel.SetAnchoredPosition({0, 0});

    EXPECT_TRUE(panel.ContainsScreenPoint({495, 345}));
    // Scaling works around the pivot at (400, 300), so the panel shrinks to 350 to 450 by 275 to
    // 325.
    panel.transform().SetLocalScale({0.5f, 0.5f, 1});
    EXPECT_FALSE(panel.ContainsScreenPoint({495, 345}));
    EXPECT_TRUE(panel.ContainsScreenPoint({445, 320}));
    ExpectRect(panel.GetWorldRect(), {350, 275, 100, 50});

    panel.transform().SetLocalScale({0, 0, 0});  // a closed popup covers nothing
    Vector2 local;
    // A zero scale cannot be inverted, so no local point exists; the call returns false and local
    // is not read.
    EXPECT_FALSE(panel.ScreenPointToLocalPoint({400, 300}, local));
    EXPECT_FALSE(panel.ContainsScreenPoint({400, 300}));

    panel.transform().SetLocalScale({1, 1, 1});
    panel.transform().SetLocalEulerAngles({0, 0, 90});  // now 100 wide and 200 tall on screen
    EXPECT_TRUE(panel.ContainsScreenPoint({400, 390}));
    EXPECT_FALSE(panel.ContainsScreenPoint({490, 300}));
    ExpectRect(panel.GetWorldRect(), {350, 200, 100, 200});
    // Local x now points up the screen, so 90 above the pivot is (90, 0) in the panel's own axes.
    ASSERT_TRUE(panel.ScreenPointToLocalPoint({400, 390}, local));
    EXPECT_TRUE(Vector2::Approximately(local, {90, 0}, 1e-3f));
}

}  // namespace
