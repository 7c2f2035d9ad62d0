/*
 * Plays short synthetic clips through the audio model and compares single output frames with
 * levels worked out by hand. A test builds sources on the fixture's app, calls Play and renders,
 * either straight from the mixer into a small block or through Run, which alternates rendering
 * with app steps so that fades, clip ends and isPlaying can advance. Mixer and sources share that
 * one app, so settings such as the listener volume last until a test changes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/output/SoundMixer.h"
#include "game/app/audio/AudioManager.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

// The mixer at 1000 frames a second over an App stepped in 20 ms frames: each frame renders its 20
// output frames, then steps the model, as the game loop does.
struct SoundMixerTest : enginetest::AppTest<> {
    static constexpr int kRate = 1000;
    // At 1000 frames a second, 20 frames are 0.02 s, the time Run passes to each app step. One
    // output frame is one millisecond, so an index into Run's result reads as milliseconds.
    static constexpr int kFramesPerStep = 20;
    audio::SoundMixer mixer{app, kRate};

    // A mono clip of `seconds` whose sample i is value(i).
    template <class F>
    std::shared_ptr<AudioClip> Clip(const std::string& name, float seconds, F value) {
        auto samples = std::make_shared<AudioSamples>();
        samples->sampleRate = kRate;
        samples->channels = 1;
        for (int i = 0; i < static_cast<int>(seconds * kRate); ++i) samples->samples.push_back(value(i));
        auto clip = std::make_shared<AudioClip>(name, std::move(samples));
        AudioClips::Of(app).Register(clip);
        return clip;
    }
    std::shared_ptr<AudioClip> Constant(float seconds) {
        return Clip("tone", seconds, [](int) { return 0.5f; });
    }
    std::shared_ptr<AudioClip> Ramp(float seconds) {  // sample i is (i + 1) / 1000: never silent
        return Clip("ramp", seconds, [](int i) { return static_cast<float>(i + 1) / kRate; });
    }
    AudioSource& Source(std::shared_ptr<AudioClip> clip) {
        auto& source = app.CreateGameObject("Source").AddComponent<AudioSource>();
        // Playback is left to the explicit Play calls, so frame 0 of a render lines up with the
        // clip's start.
        source.playOnAwake = false;
        source.clip = std::move(clip);
        return source;
    }
    // The left channel of `seconds` of mixing, frame by frame.
    std::vector<float> Run(float seconds) {
        // The block is interleaved stereo: 20 frames take 40 floats, with the left sample of frame
        // i at 2 * i and the right one after it.
        std::vector<float> left, block(kFramesPerStep * 2);
        // Rounding, not truncating, keeps a float quotient just below a whole number from losing a
        // step; 1.5 s gives 1500 / 20 = 75 steps.
        for (int step = 0; step < static_cast<int>(std::lround(seconds * kRate / kFramesPerStep)); ++step) {
            // Rendering comes before the step, so the first frames after Play are captured before
            // model time moves.
            mixer.Render(block);
            for (int i = 0; i < kFramesPerStep; ++i) left.push_back(block[2 * i]);
            app.Step(static_cast<float>(kFramesPerStep) / kRate);
        }
        return left;
    }
    // Counts frames that are not exactly zero. This measures playing time only for clips without
    // zero samples, which is why Ramp starts at 1/1000.
    static int Sounding(const std::vector<float>& samples) {
        int count = 0;
        for (float s : samples) count += s != 0 ? 1 : 0;
        return count;
    }
};

TEST_F(SoundMixerTest, GainIsVolumeTimesListenerTimesGroupDecibels) {
    struct Case {
        const char* what;
        float volume;
        float listener;
        std::string group;
        float groupDecibels;
        bool mute;
        float expected;  // of a 0.5 constant
    };
    // Decibels convert as 10^(dB / 20): -20 dB is a factor of 0.1, so 0.5 becomes 0.05. Each named
    // group appears in one case, so a level set for it cannot affect a later row.
    const std::vector<Case> cases = {
        {"full", 1, 1, "", 0, false, 0.5f},
        {"half volume", 0.5f, 1, "", 0, false, 0.25f},
        {"listener", 1, 0.5f, "", 0, false, 0.25f},
        {"group -20 dB", 1, 1, "SFX", -20, false, 0.05f},
        {"group at the floor", 1, 1, "Music", -80, false, 0},
        {"group not exposed", 1, 1, "Voices", 0, false, 0.5f},
        {"muted", 1, 1, "", 0, true, 0},
        {"volume above 1 is 1", 3, 1, "", 0, false, 0.5f},
    };
    auto clip = Constant(10);
    for (const Case& c : cases) {
        AudioSource& source = Source(clip);
        source.volume = c.volume;
        source.mute = c.mute;
        source.outputAudioMixerGroup = c.group;
        AudioListener::Of(app).volume = c.listener;
        // The parameter name is the group name plus "Volume", as in "SFXVolume".
        if (!c.group.empty()) AudioMixer::Of(app).SetFloat(c.group + "Volume", c.groupDecibels);
        source.Play();
        std::vector<float> block(2 * 10);
        mixer.Render(block);
        EXPECT_NEAR(block[0], c.expected, 1e-4f) << c.what;
        EXPECT_NEAR(block[1], c.expected, 1e-4f) << c.what;
        source.Stop();
        // Reusing the block also checks that silence overwrites the old samples. The sources of
        // earlier cases still exist, so each must be silent before the next case is measured.
        mixer.Render(block);
        EXPECT_EQ(block[0], 0) << c.what << ": a stopped source is silent";
    }
}

TEST_F(SoundMixerTest, AOneShotIsHeardAtItsVolumeScaleOverTheClipUntilItEnds) {
    AudioSource& source = Source(Constant(10));
    source.volume = 0.5f;
    source.Play();
    source.PlayOneShot(Clip("blip", 0.1f, [](int) { return 1.0f; }), 0.5f);
    const std::vector<float> heard = Run(0.2f);
    EXPECT_NEAR(heard[50], 0.25f + 0.25f, 1e-4f);  // clip 0.5 x 0.5, one-shot 1 x 0.5 x 0.5
    EXPECT_NEAR(heard[150], 0.25f, 1e-4f);         // the one-shot is over
}

TEST_F(SoundMixerTest, PitchTwoPlaysTheClipInHalfTheTime) {
    auto clip = Ramp(1);
    AudioSource& source = Source(clip);
    source.Play();
    // Running past the clip's one second shows where it ends. Sample 500 of the ramp is 501 / 1000
    // = 0.501.
    const std::vector<float> normal = Run(1.5f);
    EXPECT_NEAR(Sounding(normal), 1000, 2);
    EXPECT_NEAR(normal[500], 0.501f, 1e-3f);

    source.pitch = 2;
    // The first run reached the clip's end, so this Play has to begin again at sample 0; at pitch
    // 2, output frame 100 then reads sample 200, which is 0.201.
    source.Play();
    const std::vector<float> fast = Run(1.5f);
    EXPECT_NEAR(Sounding(fast), 500, 2);
    EXPECT_NEAR(fast[100], 0.201f, 1e-3f);  // every second sample: an octave up
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(SoundMixerTest, ALoopingClipWrapsWithoutAGapAndANonLoopingOneEnds) {
    auto clip = Ramp(0.3f);
    AudioSource& source = Source(clip);
    source.loop = true;
    source.Play();
    // The 300-sample clip wraps at frames 300, 600 and 900. Frame 750 is therefore sample 150 of
    // the third pass, 0.151.
    const std::vector<float> looped = Run(1);
    EXPECT_EQ(Sounding(looped), 1000);
    EXPECT_NEAR(looped[299], 0.300f, 1e-3f);
    EXPECT_NEAR(looped[300], 0.001f, 1e-3f);
    EXPECT_NEAR(looped[750], 0.151f, 1e-3f);

    source.loop = false;
    // The looped run stopped 100 samples into its fourth pass; a count of 300 requires Play to
    // restart the clip, since resuming would leave 200.
    source.Play();
    EXPECT_NEAR(Sounding(Run(1)), 300, 1);  // the model's float clock may end a frame late
}

TEST_F(SoundMixerTest, AOneSecondFadeOutFallsSmoothlyToSilence) {
    Sound music;
    music.name = "music";
    music.clip = Constant(10);
    music.volume = 1;
    music.loop = true;
    AudioManager* manager = nullptr;
    {
        App::BuildScope build(app);
        manager = &app.CreateGameObject("Audio").AddComponent<AudioManager>();
        // The sound is added while the build scope is open, because the source reached through
        // Find is used right after it closes.
        manager->sounds.push_back(music);
    }
    manager->audioStoppingTime = 1;
    AudioSource& source = *manager->Find("music")->source;
    source.volume = 1;
    source.Play();
    app.Step(0.02f);
    manager->Stop("music", true);
    const std::vector<float> heard = Run(1.5f);
    for (const auto& [at, level] :
         std::vector<std::pair<int, float>>{{250, 0.75f}, {500, 0.5f}, {750, 0.25f}})
        EXPECT_NEAR(heard[at], 0.5f * level, 0.02f) << "at " << at << " ms";
    // A linear fade from 0.5 over 1000 frames falls 0.0005 per frame. A gain changed once per 20
    // ms step would jump by 0.01, well over the 0.002 limit.
    float largestStep = 0;
    for (size_t i = 1; i < heard.size(); ++i)
        largestStep = std::max(largestStep, std::abs(heard[i] - heard[i - 1]));
    EXPECT_LT(largestStep, 0.002f);  // ramped within each frame: no 20 ms steps
    EXPECT_NEAR(Sounding(heard), 1000, 25);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(SoundMixerTest, PositionalSoundIsPannedAndQuieterWithDistance) {
    auto clip = Constant(10);
    AudioSource& source = Source(clip);
    source.spatialBlend = 1;
    source.gameObject().transform().SetPosition({4, 0, 0});  // to the right of a listener at the origin
    source.Play();
    std::vector<float> block(2 * 10);
    mixer.Render(block);
    EXPECT_NEAR(block[0], 0, 1e-4f);
    // Distance 4 divides the level by 4, and a source fully to one side gets a pan gain of
    // sqrt(2): 0.125 x 1.414 is about 0.177 on the right.
    EXPECT_NEAR(block[1], 0.5f / 4 * std::sqrt(2.0f), 1e-3f);

    source.spatialBlend = 0.5f;  // half flat: both sides hear at least half
    // Straight ahead, both sides match. The distance is 0.5, yet the expected level stays 0.5:
    // coming closer than 1 must not amplify the clip.
    source.gameObject().transform().SetPosition({0, 0, 0.5f});
    mixer.Render(block);
    mixer.Render(block);  // past the ramp from the previous gains
    EXPECT_NEAR(block[0], block[1], 1e-4f);
    EXPECT_NEAR(block[0], 0.5f, 1e-3f);
}

}  // namespace
