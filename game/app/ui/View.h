#pragma once

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/tween/Ease.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Transform;
}  // namespace engine

// A panel, popup or screen: shows and hides its object with one of five animations and reports the
// end of each animated open and close. A panel counts as open while its object is active: an
// animated open activates it at once, an animated close deactivates it when its tween completes.
class View : public engine::Behaviour {
public:
    enum class Animations { NONE = 0, POPUP = 1, SLIDE_HORIZONTAL = 2, SLIDE_VERTICAL = 3, FADE_ONLY = 4 };

    Animations animationType = Animations::NONE;
    engine::Ease openEase = engine::kDefaultEase;   // POPUP and the slides
    engine::Ease closeEase = engine::kDefaultEase;  // POPUP and the slides
    float completionTime = 0.5f;                    // seconds of every open and close tween
    bool oppositeAnimation = false;                 // slides use the right/top side instead of left/bottom
    bool doBackFade = false;                        // slides also fade the panel's canvas group
    bool doOnChild = true;                          // POPUP and slides animate the first child
    engine::Slot<void()> onOpen;                    // an animated open completed
    engine::Slot<void()> onClose;                   // an animated close completed
    engine::Event<> onOpenAction;                   // after onOpen, when an animated open completes
    engine::Event<> whileOpenAction;                // an open (animated or plain) begins
    engine::Event<> whileCloseAction;               // a close (animated or plain) begins
    bool playOnStart = false;
    bool pushToStack = false;
    bool closeViewOnBackPress = true;

    // Opens with the animation; nothing when the panel is already active.
    void Show();
    // Show(), then Hide() after `duration` seconds (a timed call that a later Show does not cancel).
    void Show(int duration);
    // Closes with the animation; nothing when the panel is already inactive.
    void Hide();
    // Activates the panel and stacks the view, at once: no animation, callbacks or event lists.
    void ForceShow();
    // Deactivates the panel and unstacks the view, at once: no animation, callbacks or event lists.
    void ForceHide();
    // Makes every later animated close of this view open `viewToShow`, then hides this view.
    void ShowAndHideCurrentView(View& viewToShow);

    bool isOpen() const;

    void Start() override;
    // A view destroyed while open leaves its scene's stack.
    void OnDestroy() override;

private:
    engine::Transform& AnimatedTransform() const;
    engine::RectTransform* AnimatedRect() const;
    engine::CanvasGroup* Group() const;
    // Slide distance from the panel's own rectangle: width (horizontal) or height, negated unless
    // oppositeAnimation.
    float SlideDistance(bool horizontal) const;
    void OpenComplete();
    void CloseComplete();
};
