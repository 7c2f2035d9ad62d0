#pragma once

#include <functional>
#include <string_view>

#include "engine/Ref.h"

namespace engine {

class App;
class Component;

// The App's one global input-axis hook: where the camera rig's cameras read an input axis by name.
// Without a hook (or once its owner is destroyed) they read the engine's Input::GetAxis. A component
// installs its hook, replacing any earlier one, and removes it when it goes; Uninstall only removes a
// hook that is still the caller's, so a component that was replaced cannot remove its successor. A
// hook whose owner has been destroyed is never called.
class CameraInputAxis {
public:
    using Hook = std::function<float(std::string_view axisName)>;

    static CameraInputAxis& Of(App& app);

    void Install(const Component& owner, Hook hook);
    // Removes the hook when `owner` installed the current one; otherwise nothing.
    void Uninstall(const Component& owner);
    // A hook is installed and its owner lives.
    bool installed() const;

    // The value of the axis for this frame: the hook's answer, or the engine's own axis.
    float GetAxis(App& app, std::string_view axisName) const;

private:
    Ref<Component> owner_;
    Hook hook_;
};

}  // namespace engine
