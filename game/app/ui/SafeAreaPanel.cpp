#include "game/app/ui/SafeAreaPanel.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/platform/Screen.h"

void SafeAreaPanel::Awake() {
    if (!rectTransform)
        rectTransform = engine::Ref<engine::RectTransform>(GetComponent<engine::RectTransform>());
    RefreshPanel(app().screen().safeArea);
}

void SafeAreaPanel::RefreshPanel(engine::Rect safeArea) {
    auto* rect = rectTransform.Get();
    const float w = static_cast<float>(app().screen().width);
    const float h = static_cast<float>(app().screen().height);
    // Without a display there is no screen to fit.
    if (!rect || w <= 0 || h <= 0) return;
    float left = safeArea.x / w;
    float right = (safeArea.x + safeArea.width) / w;
    // A notch on one side only: mirror its inset so the layout stays centred.
    if (left > 0 && right == 1) {
        right = 1 - left;
    } else if (left == 0 && right > 0) {
        left = 1 - right;
    }
    rect->SetAnchorMin({left, safeArea.y / h});
    rect->SetAnchorMax({right, (safeArea.y + safeArea.height) / h});
}
