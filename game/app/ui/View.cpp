/*
 * Show and Hide raise their begin event, then branch on animationType. Animated branches start a
 * tween that ends in OpenComplete or CloseComplete, while NONE goes straight to ForceShow or
 * ForceHide. Those two change the active state and the ViewManager stack, and every open or close
 * passes through them. Opening activates before the tween and closing deactivates after it, so the
 * panel is visible during both.
 */
#include "game/app/ui/View.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/app/ui/ViewManager.h"

using engine::Vector2;
using engine::Vector3;

bool View::isOpen() const {
    return gameObject().activeSelf();
}

// Falls back to the panel's own transform when doOnChild is off or there is no child.
engine::Transform& View::AnimatedTransform() const {
    if (doOnChild && !transform().children().empty()) return *transform().children().front();
    return transform();
}

// Null when the animated object has no RectTransform; the slides then complete at once, without a
// tween.
engine::RectTransform* View::AnimatedRect() const {
    return AnimatedTransform().gameObject().GetComponent<engine::RectTransform>();
}

engine::CanvasGroup* View::Group() const {
    return GetComponent<engine::CanvasGroup>();
}

// Measured on the panel itself even when its child is what moves. A width of 800 gives -800, or
// 800 with oppositeAnimation; without a rectangle the distance is 0.
float View::SlideDistance(bool horizontal) const {
    auto* rect = GetComponent<engine::RectTransform>();
    if (!rect) return 0;
    float size = horizontal ? rect->rect().width : rect->rect().height;
    return oppositeAnimation ? size : -size;
}

void View::Show() {
    // The object stays active during a close tween, so a Show in that time returns here and the
    // close goes on.
    if (isOpen()) return;
    whileOpenAction.Raise();
    switch (animationType) {
        case Animations::NONE:
            ForceShow();
            break;
        case Animations::POPUP: {
            ForceShow();
            engine::Transform& target = AnimatedTransform();
            // Set in the same call as the activation, so the panel is not drawn at full size
            // before the tween starts.
            target.SetLocalScale(Vector3::zero());
            engine::Tween::Scale(target, Vector3::one(), completionTime)
                .SetEase(openEase)
                .OnComplete(this, [this] { OpenComplete(); });
            break;
        }
        case Animations::SLIDE_HORIZONTAL:
        case Animations::SLIDE_VERTICAL: {
            bool horizontal = animationType == Animations::SLIDE_HORIZONTAL;
            float distance = SlideDistance(horizontal);
            if (doBackFade) {
                if (auto* group = Group()) {
                    group->alpha = 0;
                    // No completion callback here: the slide lasts equally long and alone reports
                    // the end, so OpenComplete runs once.
                    engine::Tween::Fade(*group, 1, completionTime);
                }
            }
            engine::RectTransform* target = AnimatedRect();
            // Moved to the starting side before activation, so the panel does not flash at its
            // resting place. The other axis is set to 0.
            if (target) target->SetAnchoredPosition(horizontal ? Vector2{distance, 0} : Vector2{0, distance});
            ForceShow();
            if (!target) {
                // Without anything to slide the open still completes, so code waiting on onOpen is
                // not left hanging.
                OpenComplete();
                break;
            }
            // Only the sliding axis is changed: a horizontal slide runs from (-800, 0) to (0, 0).
            Vector2 end = target->anchoredPosition();
            (horizontal ? end.x : end.y) = 0;
            engine::Tween::AnchorPos(*target, end, completionTime).SetEase(openEase).OnComplete(this, [this] {
                OpenComplete();
            });
            break;
        }
        case Animations::FADE_ONLY: {
            ForceShow();
            auto* group = Group();
            if (!group) {
                OpenComplete();
                break;
            }
            group->alpha = 0;
            engine::Tween::Fade(*group, 1, completionTime).OnComplete(this, [this] { OpenComplete(); });
            break;
        }
    }
}

void View::Show(int duration) {
    Show();
    // The time counts from this call, not from the end of the animation: 3 s with a completionTime
    // of 0.5 leaves about 2.5 s fully open. The timer is armed even if the panel was already open.
    Invoke([this] { Hide(); }, static_cast<float>(duration));
}

void View::Hide() {
    if (!isOpen()) return;
    whileCloseAction.Raise();
    switch (animationType) {
        case Animations::NONE:
            ForceHide();
            break;
        case Animations::POPUP:
            engine::Tween::Scale(AnimatedTransform(), Vector3::zero(), completionTime)
                .SetEase(closeEase)
                .OnComplete(this, [this] { CloseComplete(); });
            break;
        case Animations::SLIDE_HORIZONTAL:
        case Animations::SLIDE_VERTICAL: {
            bool horizontal = animationType == Animations::SLIDE_HORIZONTAL;
            float distance = SlideDistance(horizontal);
            if (doBackFade) {
                if (auto* group = Group()) engine::Tween::Fade(*group, 0, completionTime);
            }
            engine::RectTransform* target = AnimatedRect();
            if (!target) {
                CloseComplete();
                break;
            }
            // Ends at the same offset Show starts from, so the panel leaves by the side it came in
            // on.
            Vector2 end = target->anchoredPosition();
            (horizontal ? end.x : end.y) = distance;
            engine::Tween::AnchorPos(*target, end, completionTime)
                .SetEase(closeEase)
                .OnComplete(this, [this] { CloseComplete(); });
            break;
        }
        case Animations::FADE_ONLY: {
            auto* group = Group();
            if (!group) {
                // Without a canvas group there is no fade to wait for, so the panel closes now and
                // onClose still runs.
                CloseComplete();
                break;
            }
            engine::Tween::Fade(*group, 0, completionTime).OnComplete(this, [this] { CloseComplete(); });
            break;
        }
    }
}

void View::ForceShow() {
    gameObject().SetActive(true);
    // Without a ViewManager the panel still opens; it is just not stacked.
    if (auto* manager = ViewManager::Instance().Get()) manager->PushToStack(*this);
}

void View::ForceHide() {
    gameObject().SetActive(false);
    if (auto* manager = ViewManager::Instance().Get()) manager->PopFromStack(*this);
}

void View::ShowAndHideCurrentView(View& viewToShow) {
    // Held as a Ref because the other view may be gone when the close completes; in that case
    // nothing opens.
    engine::Ref<View> other(viewToShow);
    onClose = [other] {
        if (View* view = other.Get()) view->Show();
    };
    Hide();
}

void View::OpenComplete() {
    onOpen();
    onOpenAction.Raise();
}

void View::CloseComplete() {
    // Unstacks this view before onClose runs, so a view opened from that slot is pushed after this
    // one has left.
    ForceHide();
    onClose();
}

void View::OnDestroy() {
    // Left on the stack, a destroyed view would keep the menu from ever being current again: the
    // back key, the quit dialog and the banner would all wait for it.
    if (auto* manager = ViewManager::Instance().Get()) manager->DropDestroyedView(*this);
}

void View::Start() {
    if (!playOnStart) return;
    // Show does nothing on an active object, so without this step the opening animation would not
    // play.
    gameObject().SetActive(false);
    Show();
}
