/*
 * Gives the shop code one place for its click sound, loading screen and short messages; the sound
 * and loading calls do nothing while their object is absent.
 */
#pragma once

#include <string>

#include "game/app/audio/AudioManager.h"
#include "game/app/ui/LoadingScreen.h"
#include "game/app/ui/Toast.h"

// What the shop lists show and play around their actions.
namespace ShopFeedback {

inline constexpr float kToastSeconds = 2;
// Shared so that failed purchases and failed selections show the same text.
inline constexpr const char* kSomethingWentWrong = "Something went wrong!";

inline void ClickSound() {
    if (AudioManager* sound = AudioManager::Instance().Get()) sound->PlayButtonClickSound();
}

inline void ShowLoading(const std::string& text) {
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) loading->ShowLoadingScreen(text);
}

inline void HideLoading() {
    if (LoadingScreen* loading = LoadingScreen::Instance().Get()) loading->HideLoadingScreen();
}

inline void Notice(const std::string& text) {
    Toast::Show(text, kToastSeconds);
}

}  // namespace ShopFeedback
