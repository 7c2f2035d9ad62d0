#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "game/app/ui/View.h"

// The back navigation of one scene: the stack of open stacked views (oldest first; the last is the
// current view) and whether the scene's default view (the main menu) is current. Escape closes the
// current view. The first manager of a scene registers as the instance.
class ViewManager : public engine::Behaviour {
public:
    static engine::Ref<ViewManager>& Instance();

    engine::Ref<View> defaultView;  // never on the stack
    std::vector<engine::Ref<View>> stack;
    // false when a view is pushed; true whenever a pop leaves the stack empty.
    engine::Event<bool> OnCurrentViewChanged;

    bool isCurrentViewMenu() const { return isCurrentViewMenu_; }

    // Called by View::ForceShow and View::ForceHide.
    void PushToStack(View& view);
    void PopFromStack(View& view);
    // Called by View::OnDestroy: drops the view from the stack; when that empties the stack the
    // menu is current again, as after a close.
    void DropDestroyedView(View& view);

    void Awake() override;
    void Start() override;
    // The back key is read after every Update, so a press that closes the last stacked panel is not
    // also seen by the quit dialog as a press in the main menu within the same frame.
    void LateUpdate() override;

private:
    bool Contains(const View& view) const;
    bool isCurrentViewMenu_ = false;
};
