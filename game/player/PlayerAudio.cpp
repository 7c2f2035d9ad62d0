/*
 * Plays the character's sounds in answer to events from the animation, the player manager, the
 * attack handler and the controller. Start subscribes once, so those references must be set by
 * then. Most handlers find their source, give it a random volume and pitch through Tune and then
 * play; a missing source just means silence.
 */
#include "game/player/PlayerAudio.h"

#include "engine/App.h"
#include "engine/Random.h"
#include "engine/audio/AudioSource.h"
#include "game/player/AnimationEvents.h"
#include "game/player/AttackHandler.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerManager.h"

void PlayerAudio::Start() {
    // Bound to this component: the handlers go with it.
    if (AnimationEvents* events = animEvents.Get()) {
        events->onFootStepOccur.Add(this, [this] { FootStep(); });
        events->onCrouchWalk.Add(this, [this] { CrouchStep(); });
        events->onAttackOccur.Add(this, [this] { Swing(); });
    }
    if (PlayerManager* manager = playerManager.Get()) {
        manager->OnFallUnderWater.Add(this, [this] { Splash(); });
        manager->OnFallUnderPool.Add(this, [this] { Splash(); });
    }
    if (AttackHandler* attack = attackHandler.Get()) attack->onPlayerHit.Add(this, [this] { Hit(); });
    if (PlayerController* controller = playerController.Get()) {
        // The flag is ignored: the sound plays for either value.
        controller->onCrouchSoundCanPlay.Add(this, [this](bool) { CrouchSound(); });
        controller->onJump.Add(
            this, [this](bool isLanded, bool isFallDamage) { JumpSound(isLanded, isFallDamage); });
    }
}

// The values stay on the source until the next call. Splash, jump and fall damage share
// jumpAudioSource, so each must tune it before playing or it would inherit the levels of the last
// sound.
void PlayerAudio::Tune(engine::AudioSource& source, float volumeMin, float volumeMax, float pitchMin,
                       float pitchMax) {
    engine::Random& random = app().random();
    source.volume = random.Range(volumeMin, volumeMax);
    source.pitch = random.Range(pitchMin, pitchMax);
}

// Read at each step, so the clip changes as soon as isUnderPool does; without a player manager it
// is the dry one.
std::shared_ptr<engine::AudioClip> PlayerAudio::StepClip() const {
    return playerManager && playerManager->isUnderPool ? footstepWater : footStepClip;
}

void PlayerAudio::FootStep() {
    engine::AudioSource* source = footAudioSource.Get();
    if (!source) return;
    // isRunning is kept on the own copy only: other peers hear the walking pitch.
    if (playerController && playerController->isRunning)
        Tune(*source, footStep_Volume_Min, footStep_Volume_Max, 0.9f, 1.1f);
    else
        Tune(*source, footStep_Volume_Min, footStep_Volume_Max, footStep_Pitch_Min, footStep_Pitch_Max);
    // Ends whatever the source is still playing, so quick steps do not pile up.
    source->Stop();
    if (auto clip = StepClip()) source->PlayOneShot(clip);
}

// Unlike FootStep, this has no running case and does not stop the source first, so a previous step
// may ring out.
void PlayerAudio::CrouchStep() {
    engine::AudioSource* source = footAudioSource.Get();
    if (!source) return;
    Tune(*source, crouchStep_Volume_Min, crouchStep_Volume_Max, crouchStep_Pitch_Min, crouchStep_Pitch_Max);
    if (auto clip = StepClip()) source->PlayOneShot(clip);
}

void PlayerAudio::Swing() {
    if (engine::AudioSource* source = pickPointAudioSource.Get()) {
        Tune(*source, 0.08f, 0.1f, 1, 1.2f);
        source->Play();
    }
}

void PlayerAudio::Splash() {
    engine::AudioSource* source = jumpAudioSource.Get();
    if (!source) return;
    Tune(*source, 0.2f, 0.4f, 0.9f, 1);
    if (fall_in_water_clip) source->PlayOneShot(fall_in_water_clip);
}

void PlayerAudio::Hit() {
    if (engine::AudioSource* source = hitAudioSource.Get()) source->Play();
}

// Stops before playing, so a quick repeat starts the sound from its beginning.
void PlayerAudio::CrouchSound() {
    engine::AudioSource* source = crouchAudioSource.Get();
    if (!source) return;
    Tune(*source, 0.04f, 0.05f, 0.5f, 0.7f);
    source->Stop();
    source->Play();
}

// Covers three cases: a landing without damage is an ordinary footstep on the foot source, a
// take-off plays the jump source's own clip, and a landing with damage plays fallDamageClip. On a
// take-off isFallDamage has no effect.
void PlayerAudio::JumpSound(bool isLanded, bool isFallDamage) {
    if (isLanded && !isFallDamage) {
        FootStep();
        return;
    }
    engine::AudioSource* source = jumpAudioSource.Get();
    if (!source) return;
    if (!isLanded) {
        Tune(*source, jump_Volume_Min, jump_Volume_Max, jump_Pitch_Min, jump_Pitch_Max);
        source->Play();
        return;
    }
    // Only a damaging landing gets this far.
    Tune(*source, 0.1f, 0.12f, 0.8f, 0.9f);
    if (fallDamageClip) source->PlayOneShot(fallDamageClip);
}
