#pragma once

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"

class View;

// The settings screen: switches between its four tabs, audio (shown first), graphics, video (only
// on desktop devices) and controls (the key bindings, or on touch devices the touch layout editor's
// own panel). The first instance created while none is registered is the App's instance.
class SettingsManager : public engine::Behaviour {
public:
    static engine::Ref<SettingsManager>& Instance();

    // Booleans in the local preferences are integers: true is 1, false 0, and any non-zero value
    // reads as true (so a value written by another build still reads sensibly).
    static int boolToInt(bool value) { return value ? 1 : 0; }
    static bool intToBool(int value) { return value != 0; }

    engine::Ref<View> settingsPanel;
    engine::Ref<engine::ScrollRect> scrollRect;  // its content is the open tab
    engine::Ref<View> mobileControlsPanel;       // the touch layout editor
    engine::Ref<engine::RectTransform> graphicsContent, videoContent, controlsContent, audioContent;
    engine::Ref<engine::Button> graphicsButton, videoButton, controlsButton, audioButton;

    void Awake() override;
    void Start() override;

    void OpenAudioContent();
    void OpenGraphicsContent();
    void OpenVideoContent();
    // On touch devices only shows the layout editor over the tab that is open.
    void OpenControlsContent();
    // The click sound, when the scene has a sound manager.
    void PlayButtonSound();

private:
    // Every tab button clickable, every tab content hidden.
    void ResetContents();
    void OpenContent(engine::Ref<engine::Button>& button, engine::Ref<engine::RectTransform>& content);
};
