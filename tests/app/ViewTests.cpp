/*
 * Drives panels through opening and closing in simulated time, then through the back stack that
 * ViewManager keeps. Show and Hide run the whileOpen and whileClose events at once; for an
 * animated view the completion callbacks follow when the tween ends, and only then does a closing
 * object become inactive. Views of type NONE switch immediately and skip those callbacks. The
 * waits rely on this timing: 0.3 s falls inside an animation and 0.6 s lies beyond it. In the
 * stack tests, opening a stacked view pushes it, and closing or destroying it takes it off again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/app/ui/ExitWindowHandler.h"
#include "game/app/ui/View.h"
#include "game/app/ui/ViewManager.h"
#include "tests/app/AppShellFixture.h"

namespace {

using apptest::ViewSpy;
using Anim = View::Animations;

struct ViewTest : apptest::AppShellFixture {};

// Animations move the first child unless doOnChild is off. The view must have a child, because the
// pointer is dereferenced directly.
engine::Transform& Child(View& view) {
    return *view.transform().GetChild(0);
}
engine::RectTransform& ChildRect(View& view) {
    return *Child(view).gameObject().GetComponent<engine::RectTransform>();
}
// Fades act on the CanvasGroup of the view's own object, not on the child. It has to exist by the
// time of the call, so this is used just for views that fade.
float Alpha(View& view) {
    return view.GetComponent<engine::CanvasGroup>()->alpha;
}

TEST_F(ViewTest, OpenAndCloseRunCallbacksOnlyWhenAnimated) {
    struct Case {
        Anim type;
        bool animated;
    };
    // Every case builds its own view and spy and destroys the view at the end, so the counts start
    // from zero each time.
    for (Case c : {Case{Anim::NONE, false}, Case{Anim::POPUP, true}, Case{Anim::SLIDE_HORIZONTAL, true},
                   Case{Anim::SLIDE_VERTICAL, true}, Case{Anim::FADE_ONLY, true}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        View& view = MakeView("Panel", c.type);
        ViewSpy spy(view);
        Step();

        view.Show();
        EXPECT_TRUE(view.gameObject().activeSelf()) << "an open counts from its first step";
        EXPECT_EQ(spy.whileOpen, 1);
        StepFor(0.3f);
        EXPECT_EQ(spy.onOpen, 0);
        StepFor(0.3f);
        EXPECT_EQ(spy.onOpen, c.animated ? 1 : 0);
        EXPECT_EQ(spy.onOpenAction, c.animated ? 1 : 0);

        view.Hide();
        EXPECT_EQ(spy.whileClose, 1);
        EXPECT_EQ(view.gameObject().activeSelf(), c.animated)
            << "an animated close stays open until it completes";
        StepFor(0.6f);
        EXPECT_FALSE(view.gameObject().activeSelf());
        EXPECT_EQ(spy.onClose, c.animated ? 1 : 0);

        // Forced calls act at once and never run callbacks or event lists.
        view.ForceShow();
        EXPECT_TRUE(view.gameObject().activeSelf());
        view.ForceHide();
        EXPECT_FALSE(view.gameObject().activeSelf());
        // Waiting a full animation length gives a tween started by a forced call time to reach its
        // callbacks, which would then raise the counts below.
        StepFor(0.6f);
        EXPECT_EQ(spy.whileOpen, 1);
        EXPECT_EQ(spy.whileClose, 1);
        EXPECT_EQ(spy.onOpen, c.animated ? 1 : 0);
        EXPECT_EQ(spy.onClose, c.animated ? 1 : 0);

        // Showing an open view or hiding a closed one changes nothing.
        view.Hide();
        EXPECT_EQ(spy.whileClose, 1);
        // ForceShow opens the view without raising whileOpen, so the count of 1 still comes from
        // the first Show, and the Show that follows must not add to it.
        view.ForceShow();
        view.Show();
        EXPECT_EQ(spy.whileOpen, 1);
        app.Destroy(view.gameObject());
        Step();
    }
}

TEST_F(ViewTest, AnimationsMoveTheirTargetsAndLeaveThemOut) {
    View& popup = MakeView("Popup", Anim::POPUP);
    View& slideX = MakeView("SlideX", Anim::SLIDE_HORIZONTAL);
    View& slideY = MakeView("SlideY", Anim::SLIDE_VERTICAL);
    // The opposite flag shows in the sign: this slide starts at +600, while the horizontal one
    // without the flag starts at -800. doBackFade adds a fade to the slide, hence the alpha checks
    // on this view.
    slideY.oppositeAnimation = true;
    slideY.doBackFade = true;
    View& fade = MakeView("Fade", Anim::FADE_ONLY);
    View& popupSelf = MakeView("PopupSelf", Anim::POPUP);
    popupSelf.doOnChild = false;
    Step();

    // No step runs between these calls and the first checks, so Show itself has to put the targets
    // at their starting values. Otherwise a panel could appear in its final place for a frame.
    for (View* v : {&popup, &slideX, &slideY, &fade, &popupSelf}) v->Show();
    // Starting values: scaled to 0, moved out by the panel's own size (800 wide, 600 high), transparent.
    EXPECT_EQ(Child(popup).localScale(), engine::Vector3::zero());
    EXPECT_EQ(ChildRect(slideX).anchoredPosition(), (engine::Vector2{-800, 0}));
    EXPECT_EQ(ChildRect(slideY).anchoredPosition(), (engine::Vector2{0, 600}));
    EXPECT_EQ(Alpha(slideY), 0);
    EXPECT_EQ(Alpha(fade), 0);
    EXPECT_EQ(popupSelf.transform().localScale(), engine::Vector3::zero());
    // With doOnChild off the view's own transform scales, and the child must keep its scale of
    // one.
    EXPECT_EQ(Child(popupSelf).localScale(), engine::Vector3::one());
    StepFor(0.6f);
    EXPECT_EQ(Child(popup).localScale(), engine::Vector3::one());
    EXPECT_EQ(ChildRect(slideX).anchoredPosition(), (engine::Vector2{0, 0}));
    EXPECT_EQ(ChildRect(slideY).anchoredPosition(), (engine::Vector2{0, 0}));
    EXPECT_EQ(Alpha(slideY), 1);
    EXPECT_EQ(Alpha(fade), 1);
    EXPECT_EQ(popupSelf.transform().localScale(), engine::Vector3::one());

    // Closing runs the same path backwards: the horizontal slide goes from 0 back to -800 and
    // stays there, ready for the next opening.
    for (View* v : {&popup, &slideX, &slideY, &fade, &popupSelf}) v->Hide();
    StepFor(0.6f);
    EXPECT_EQ(Child(popup).localScale(), engine::Vector3::zero());
    EXPECT_EQ(ChildRect(slideX).anchoredPosition(), (engine::Vector2{-800, 0}));
    EXPECT_EQ(ChildRect(slideY).anchoredPosition(), (engine::Vector2{0, 600}));
    EXPECT_EQ(Alpha(slideY), 0);
    EXPECT_EQ(Alpha(fade), 0);
}

TEST_F(ViewTest, ShowDuringCloseIsIgnoredAndTheCloseCompletes) {
    View& view = MakeView("Panel", Anim::POPUP);
    ViewSpy spy(view);
    Step();
    view.Show();
    StepFor(0.6f);
    view.Hide();
    StepFor(0.2f);
    // 0.2 s into the close the object is still active, so this Show does nothing. The remaining
    // 0.4 s complete the 0.6 s wait since Hide, and the single onOpen dates from the first
    // opening.
    view.Show();
    EXPECT_EQ(spy.whileOpen, 1);
    StepFor(0.4f);
    EXPECT_FALSE(view.gameObject().activeSelf());
    EXPECT_EQ(spy.onClose, 1);
    EXPECT_EQ(spy.onOpen, 1);
}

TEST_F(ViewTest, HideDuringOpenLetsBothAnimationsComplete) {
    View& view = MakeView("Panel", Anim::SLIDE_HORIZONTAL);
    ViewSpy spy(view);
    Step();
    view.Show();
    StepFor(0.2f);
    view.Hide();
    // This moment separates the two tweens: 0.55 s have passed since Show, enough for the open to
    // finish, but just 0.35 s since Hide, too little for the close. Another 0.2 s then finishes
    // the close.
    StepFor(0.35f);
    EXPECT_EQ(spy.onOpen, 1) << "the open tween still runs its completion";
    EXPECT_EQ(spy.onClose, 0);
    EXPECT_TRUE(view.gameObject().activeSelf());
    StepFor(0.2f);
    EXPECT_EQ(spy.onClose, 1);
    EXPECT_FALSE(view.gameObject().activeSelf());
}

TEST_F(ViewTest, TimedShowOnAnOpenViewStillHidesIt) {
    View& view = MakeView("Panel", Anim::FADE_ONLY);
    ViewSpy spy(view);
    Step();
    view.Show();
    StepFor(0.6f);
    // The argument is a delay in seconds before the view hides itself. It applies even though the
    // opening is skipped: nothing has happened after 2.9 s, and the close has begun by 3.1 s.
    view.Show(3);
    EXPECT_EQ(spy.whileOpen, 1) << "not reopened";
    StepFor(2.9f);
    EXPECT_EQ(spy.whileClose, 0);
    StepFor(0.2f);
    EXPECT_EQ(spy.whileClose, 1);
    StepFor(0.6f);
    EXPECT_FALSE(view.gameObject().activeSelf());
}

TEST_F(ViewTest, ShowAndHideCurrentViewKeepsOpeningTheOtherView) {
    View& a = MakeView("A", Anim::FADE_ONLY);
    View& b = MakeView("B", Anim::FADE_ONLY);
    View& plain = MakeView("Plain", Anim::NONE);
    Step();
    a.ForceShow();
    // Closes `a` and opens `b` from the close callback of `a`, so the order depends on that
    // callback being run.
    a.ShowAndHideCurrentView(b);
    EXPECT_FALSE(b.gameObject().activeSelf()) << "the other view opens when the close completes";
    StepFor(0.6f);
    EXPECT_FALSE(a.gameObject().activeSelf());
    EXPECT_TRUE(b.gameObject().activeSelf());

    // `b` must be closed again first, or the check after the plain Hide would pass on its earlier
    // opening.
    b.ForceHide();
    a.Show();
    StepFor(0.6f);
    a.Hide();
    StepFor(0.6f);
    EXPECT_TRUE(b.gameObject().activeSelf()) << "the callback stays in onClose";

    // A plain close runs no callback, so the other view never opens.
    b.ForceHide();
    plain.ForceShow();
    plain.ShowAndHideCurrentView(b);
    StepFor(0.6f);
    EXPECT_FALSE(plain.gameObject().activeSelf());
    EXPECT_FALSE(b.gameObject().activeSelf());
}

TEST_F(ViewTest, PlayOnStartOpensWithItsAnimation) {
    View& view = MakeView("Panel", Anim::POPUP);
    view.gameObject().SetActive(true);
    // Set before the first step, since that step is where the view starts and acts on the flag.
    view.playOnStart = true;
    ViewSpy spy(view);
    Step();
    EXPECT_TRUE(view.gameObject().activeSelf());
    EXPECT_EQ(spy.whileOpen, 1);
    StepFor(0.6f);
    EXPECT_EQ(spy.onOpen, 1);
}

// Records each value raised by OnCurrentViewChanged in order, so tests can check both how often it
// fires and what it reports; true stands for an empty stack.
struct ViewStackTest : apptest::AppShellFixture {
    ViewManager* manager = nullptr;
    View* menu = nullptr;
    std::vector<bool> changes;

    void SetUpManager(bool withDefault = true) {
        menu = &MakeView("MainMenu", Anim::NONE);
        menu->gameObject().SetActive(true);
        manager = &app.CreateGameObject("ViewManager").AddComponent<ViewManager>();
        // The default view is assigned before the first step, so the manager already knows it when
        // it starts.
        if (withDefault) manager->defaultView = engine::Ref<View>(*menu);
        manager->OnCurrentViewChanged.Add([this](bool isMenu) { changes.push_back(isMenu); });
        Step();
    }
};

TEST_F(ViewStackTest, BackKeyClosesStackedViewsNewestFirst) {
    View& a = MakeView("A", Anim::POPUP, true);
    View& b = MakeView("B", Anim::NONE, true);
    SetUpManager();
    EXPECT_TRUE(manager->isCurrentViewMenu());

    a.Show();
    StepFor(0.6f);
    // The push happens inside Show, so the size is 2 without a further step. Each push reports
    // false, which gives two entries.
    b.Show();
    EXPECT_EQ(manager->stack.size(), 2u);
    EXPECT_FALSE(manager->isCurrentViewMenu());
    EXPECT_EQ(changes, (std::vector<bool>{false, false}));

    Press(engine::KeyCode::Escape);
    EXPECT_FALSE(b.gameObject().activeSelf());
    EXPECT_TRUE(a.gameObject().activeSelf());
    EXPECT_EQ(changes.size(), 2u) << "a pop that leaves views stacked raises nothing";

    // `a` is animated, so its object needs the following wait to become inactive. Emptying the
    // stack adds the one true entry.
    Press(engine::KeyCode::Escape);
    StepFor(0.6f);
    EXPECT_FALSE(a.gameObject().activeSelf());
    EXPECT_TRUE(manager->isCurrentViewMenu());
    EXPECT_EQ(changes, (std::vector<bool>{false, false, true}));

    Press(engine::KeyCode::Escape);
    EXPECT_TRUE(menu->gameObject().activeSelf()) << "nothing further closes";
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ViewStackTest, UnstackedViewsAndTheDefaultViewNeverPush) {
    View& loose = MakeView("Loose", Anim::NONE, false);
    View& noBack = MakeView("NoBack", Anim::NONE, true);
    noBack.closeViewOnBackPress = false;
    SetUpManager();
    // Even with stacking switched on, the default view must stay out of the stack; otherwise the
    // back key could close the menu itself.
    menu->pushToStack = true;

    loose.Show();
    menu->ForceHide();
    menu->ForceShow();
    EXPECT_TRUE(manager->stack.empty());
    // Closing while nothing is stacked reports the menu as current each time.
    loose.Hide();
    EXPECT_EQ(changes, (std::vector<bool>{true, true}))
        << "the default view's close and the loose view's close";

    noBack.Show();
    Press(engine::KeyCode::Escape);
    EXPECT_TRUE(noBack.gameObject().activeSelf()) << "closeViewOnBackPress off";
}

TEST_F(ViewStackTest, WithoutDefaultViewTheMenuIsNeverCurrent) {
    View& a = MakeView("A", Anim::NONE, true);
    SetUpManager(false);
    EXPECT_FALSE(manager->isCurrentViewMenu());
    a.Show();
    a.Hide();
    EXPECT_FALSE(manager->isCurrentViewMenu());
    // The reported value and isCurrentViewMenu differ here: emptying the stack reports true,
    // although without a default view the query stays false.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

// A stacked view destroyed while open leaves the stack: the back key reaches the view below, and
// once the stack is empty the menu is current again and Escape opens the quit dialog.
TEST_F(ViewStackTest, ADestroyedViewLeavesTheStack) {
    View& a = MakeView("A", Anim::NONE, true);
    View& b = MakeView("B", Anim::NONE, true);
    View& exitPanel = MakeView("ExitPanel", Anim::NONE, false);
    SetUpManager();
    app.CreateGameObject("Exit").AddComponent<ExitWindowHandler>().exitPanel = engine::Ref<View>(exitPanel);
    Step();
    a.Show();
    b.Show();
    // `b` is destroyed while on top and never hidden, so its removal from the stack cannot come
    // from Hide. `a` remains, leaving a size of 1.
    app.Destroy(b.gameObject());
    Step();
    EXPECT_EQ(manager->stack.size(), 1u);
    EXPECT_EQ(changes, (std::vector<bool>{false, false})) << "a view still stacked below: no change";

    Press(engine::KeyCode::Escape);
    EXPECT_FALSE(a.gameObject().activeSelf());
    // One press does one thing: the Escape that closes the last stacked view must not open the
    // quit dialog as well.
    EXPECT_FALSE(exitPanel.gameObject().activeSelf());

    // The last stacked view destroyed: the menu is current again.
    a.Show();
    app.Destroy(a.gameObject());
    Step();
    EXPECT_TRUE(manager->stack.empty());
    EXPECT_TRUE(manager->isCurrentViewMenu());
    EXPECT_EQ(changes.back(), true);
    Press(engine::KeyCode::Escape);
    EXPECT_TRUE(exitPanel.gameObject().activeSelf());
}

TEST_F(ViewStackTest, BackKeyWaitsWhileTheQuitDialogShows) {
    View& a = MakeView("A", Anim::NONE, true);
    View& exitPanel = MakeView("ExitPanel", Anim::NONE, false);
    SetUpManager();
    auto& exit = app.CreateGameObject("Exit").AddComponent<ExitWindowHandler>();
    exit.exitPanel = engine::Ref<View>(exitPanel);
    Step();
    a.Show();
    // The dialog is not stacked, so `a` is still the top entry. The back key must leave it alone
    // while the dialog is open.
    exitPanel.Show();
    Press(engine::KeyCode::Escape);
    EXPECT_TRUE(a.gameObject().activeSelf());
}

}  // namespace
