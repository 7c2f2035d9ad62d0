/*
 * Switches the settings tabs. Every tab goes through OpenContent, which first resets all buttons
 * and contents and then marks one as open. No field records the open tab: it shows in the button
 * that cannot be clicked and the content that is active. Buttons, contents and panels may be unset
 * and are then skipped.
 */
#include "game/settings/SettingsManager.h"

#include "engine/App.h"
#include "engine/platform/Application.h"
#include "game/app/Registration.h"
#include "game/app/Utils.h"
#include "game/app/audio/AudioManager.h"
#include "game/app/ui/View.h"

engine::Ref<SettingsManager>& SettingsManager::Instance() {
    return engine::App::Current().Instance<SettingsManager>();
}

void SettingsManager::Awake() {
    RegisterFirstInstance(*this);
}

void SettingsManager::Start() {
    if (videoButton)
        videoButton->gameObject().SetActive(app().application().deviceType() == engine::DeviceType::Desktop);
    OpenAudioContent();
}

void SettingsManager::ResetContents() {
    for (auto* button : {&graphicsButton, &videoButton, &controlsButton, &audioButton})
        if (*button) (*button)->interactable = true;
    for (auto* content : {&graphicsContent, &videoContent, &controlsContent, &audioContent})
        if (*content) (*content)->gameObject().SetActive(false);
}

void SettingsManager::OpenContent(engine::Ref<engine::Button>& button,
                                  engine::Ref<engine::RectTransform>& content) {
    ResetContents();
    if (button) button->interactable = false;
    // A tab without content leaves all contents hidden, and the scroll area keeps its previous
    // one.
    if (!content) return;
    content->gameObject().SetActive(true);
    if (scrollRect) scrollRect->content = content;
}

void SettingsManager::OpenAudioContent() {
    OpenContent(audioButton, audioContent);
}

void SettingsManager::OpenGraphicsContent() {
    OpenContent(graphicsButton, graphicsContent);
}

void SettingsManager::OpenVideoContent() {
    OpenContent(videoButton, videoContent);
}

void SettingsManager::OpenControlsContent() {
    // Returns before OpenContent, so the tab beneath stays open and its button stays disabled
    // while the layout panel is shown.
    if (Utils::isTouchControls()) {
        if (mobileControlsPanel) mobileControlsPanel->Show();
        return;
    }
    OpenContent(controlsButton, controlsContent);
}

void SettingsManager::PlayButtonSound() {
    if (AudioManager* audio = AudioManager::Instance().Get()) audio->PlayButtonClickSound();
}
