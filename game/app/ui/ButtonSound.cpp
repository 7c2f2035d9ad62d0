/*
 * Looks up the current AudioManager on each call, because a new scene can replace it.
 */
#include "game/app/ui/ButtonSound.h"

#include "game/app/audio/AudioManager.h"

void ButtonSound::PlayButtonSound() {
    if (auto* audio = AudioManager::Instance().Get()) audio->PlayButtonClickSound();
}
