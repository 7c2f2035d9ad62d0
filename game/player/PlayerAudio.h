#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

class AnimationEvents;
class AttackHandler;
class PlayerController;
class PlayerManager;

// The character's sounds on every peer's copy of every player: steps, crouching, jumps, landings,
// fall damage, swings, hits and water splashes, each at a random volume and pitch.
class PlayerAudio : public engine::Behaviour {
public:
    engine::Ref<PlayerManager> playerManager;
    engine::Ref<AnimationEvents> animEvents;
    engine::Ref<PlayerController> playerController;
    engine::Ref<AttackHandler> attackHandler;
    engine::Ref<engine::AudioSource> jumpAudioSource, footAudioSource, pickPointAudioSource, hitAudioSource,
        crouchAudioSource;
    std::shared_ptr<engine::AudioClip> footStepClip, fallDamageClip, fall_in_water_clip, footstepWater;

    float footStep_Volume_Min = 0.8f, footStep_Volume_Max = 1;
    float footStep_Pitch_Min = 0.7f, footStep_Pitch_Max = 0.8f;
    float crouchStep_Volume_Min = 0.4f, crouchStep_Volume_Max = 0.6f;
    float crouchStep_Pitch_Min = 0.7f, crouchStep_Pitch_Max = 0.8f;
    float jump_Volume_Min = 0.07f, jump_Volume_Max = 0.08f;
    float jump_Pitch_Min = 0.8f, jump_Pitch_Max = 0.9f;

    void Start() override;

private:
    void FootStep();
    void CrouchStep();
    void Swing();
    void Splash();
    void Hit();
    void CrouchSound();
    void JumpSound(bool isLanded, bool isFallDamage);
    // Sets a random volume and pitch (both ends included) on the source.
    void Tune(engine::AudioSource& source, float volumeMin, float volumeMax, float pitchMin, float pitchMax);
    std::shared_ptr<engine::AudioClip> StepClip() const;
};
