/*
 * Resolves a named axis for a camera on each call: the hook answers while its owner is alive,
 * otherwise the engine's Input does.
 */
#include "engine/camera/CameraInputAxis.h"

#include "engine/App.h"
#include "engine/Component.h"
#include "engine/input/Input.h"

namespace engine {

CameraInputAxis& CameraInputAxis::Of(App& app) {
    return app.Slot<CameraInputAxis>();
}

void CameraInputAxis::Install(const Component& owner, Hook hook) {
    owner_ = Ref<Component>(const_cast<Component&>(owner));
    hook_ = std::move(hook);
}

void CameraInputAxis::Uninstall(const Component& owner) {
    if (owner_.Get() != &owner) return;
    owner_.Reset();
    hook_ = nullptr;
}

bool CameraInputAxis::installed() const {
    // Calling an empty std::function throws, so GetAxis needs both conditions before using the
    // hook.
    return hook_ && owner_;
}

float CameraInputAxis::GetAxis(App& app, std::string_view axisName) const {
    if (installed()) return hook_(axisName);
    return app.input().GetAxis(axisName);
}

}  // namespace engine
