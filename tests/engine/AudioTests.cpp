/*
 * Drives audio sources with the App's clock and checks their position, playing state and event
 * log. The fixture registers two clips with the App, and its helper makes a source that holds the
 * 1 s clip and waits for an explicit Play. A test then calls the source, steps the App to move
 * playback on, and compares the events logged so far. The mixer and clip lookup tests use objects
 * that belong to the App and need no source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

using Kind = AudioEvent::Kind;

struct AudioWorld : enginetest::AppTest<> {
    std::shared_ptr<AudioClip> jingle = AudioClips::Of(app).Add("jingle", 1.0f);
    std::shared_ptr<AudioClip> click = AudioClips::Of(app).Add("click", 0.2f);

    AudioSource& Source(const std::string& name, bool loop = false) {
        auto& source = app.CreateGameObject(name).AddComponent<AudioSource>();
        // Off, so that a source sounds when a test says so and the expected logs hold no Play line
        // from activation.
        source.playOnAwake = false;
        source.clip = jingle;
        source.loop = loop;
        return source;
    }
    // The logged events as "kind object clip" lines.
    std::vector<std::string> Log() {
        // Indexed by the numeric value of the kind, so the order here must match the order of the
        // AudioEvent::Kind enumerators.
        static const char* kNames[] = {"Play", "Stop", "Pause", "UnPause", "OneShot", "End"};
        std::vector<std::string> lines;
        for (const AudioEvent& e : AudioSystem::Of(app).events())
            lines.push_back(std::string(kNames[int(e.kind)]) + " " + e.object + " " + e.clip);
        return lines;
    }
};

TEST_F(AudioWorld, PlaybackTimeFollowsRealTimeAndStopsAtTheClipEnd) {
    AudioSource& music = Source("music");
    music.Play();
    EXPECT_TRUE(music.isPlaying());
    app.time().timeScale = 0;  // audio runs on real time, not game time
    app.Step(0.25f);
    EXPECT_NEAR(music.time(), 0.25f, 1e-5f);
    app.time().timeScale = 1;
    app.Step(0.25f);
    app.Step(0.25f);
    // Three steps of 0.25 s count in full, including the one taken while timeScale was 0.
    EXPECT_NEAR(music.time(), 0.75f, 1e-5f);
    EXPECT_TRUE(music.isPlaying());
    // 0.75 + 0.3 passes the 1 s length: the source stops by itself, goes back to 0 and logs End,
    // where a call to Stop would log Stop.
    app.Step(0.3f);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(music.time(), 0.0f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Play music jingle", "End music jingle"}));
}

TEST_F(AudioWorld, LoopingWrapsAndPitchScalesTheClock) {
    AudioSource& loop = Source("loop", true);
    loop.pitch = 2;
    loop.Play();
    app.Step(0.3f);
    app.Step(0.3f);  // 1.2 s of clip at double speed: wrapped once
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_NEAR(loop.time(), 0.2f, 1e-4f);

    AudioListener::Of(app).pause = true;  // a paused listener holds every source
    app.Step(0.3f);
    EXPECT_NEAR(loop.time(), 0.2f, 1e-4f);
}

TEST_F(AudioWorld, PlayRestartsStopRewindsAndPauseKeepsThePlace) {
    AudioSource& s = Source("fx");
    // A position set while stopped is kept by the next Play, so 0.1 s later the source stands at
    // 0.5 + 0.1 = 0.6.
    s.SetTime(0.5f);
    s.Play();  // from a stopped source: starts where time was set
    app.Step(0.1f);
    EXPECT_NEAR(s.time(), 0.6f, 1e-5f);
    s.Play();  // while playing: from the beginning
    EXPECT_EQ(s.time(), 0.0f);
    app.Step(0.2f);
    s.Pause();
    app.Step(0.2f);
    // The position counts from the second Play: 0.2 s played, and the step taken while paused adds
    // nothing.
    EXPECT_NEAR(s.time(), 0.2f, 1e-5f);
    EXPECT_FALSE(s.isPlaying());
    s.UnPause();
    app.Step(0.1f);
    EXPECT_NEAR(s.time(), 0.3f, 1e-5f);
    s.Stop();
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_FALSE(s.isPlaying());
    s.Stop();  // already stopped: not logged again
    EXPECT_EQ(Log(), (std::vector<std::string>{"Play fx jingle", "Play fx jingle", "Pause fx jingle",
                                               "UnPause fx jingle", "Stop fx jingle"}));
}

TEST_F(AudioWorld, OneShotsSoundOverTheClipUntilTheirEnd) {
    AudioSource& s = Source("button");
    s.PlayOneShot(click, 0.5f);
    EXPECT_TRUE(s.isPlaying());  // a one-shot counts as playing
    app.Step(0.1f);
    EXPECT_TRUE(s.isPlaying());
    // 0.1 + 0.15 = 0.25 s is past the 0.2 s click. The end of a one-shot leaves no End line in the
    // log.
    app.Step(0.15f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);  // the main clip never moved
    EXPECT_EQ(Log(), (std::vector<std::string>{"OneShot button click"}));
}

TEST_F(AudioWorld, PlayOnAwakePlaysWhenEnabledAndDisablingStops) {
    GameObject& object = app.CreateGameObject("ocean");
    // Inactive while it is set up, so that playOnAwake, left at its default here, takes effect on
    // activation, when the clip and loop flag are already in place.
    object.SetActive(false);
    auto& s = object.AddComponent<AudioSource>();
    s.clip = jingle;
    s.loop = true;
    EXPECT_FALSE(s.isPlaying());
    object.SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    // On a playing source this moves the position without a restart, so the next 0.1 s leads to
    // 0.8.
    s.SetTime(0.7f);  // continuing another source's place
    app.Step(0.1f);
    EXPECT_NEAR(s.time(), 0.8f, 1e-5f);
    s.SetEnabled(false);
    EXPECT_FALSE(s.isPlaying());

    LogCapture capture(app.log());
    s.Play();  // a disabled source cannot play
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "cannot play while disabled"));
}

TEST_F(AudioWorld, MixerExposesTheVolumeParametersOnly) {
    AudioMixer& mixer = AudioMixer::Of(app);
    // 42 is a marker: a successful GetFloat must overwrite it, and a failed one must leave it as
    // it was.
    float value = 42;
    EXPECT_TRUE(mixer.GetFloat("MusicVolume", value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(mixer.SetFloat("SFXVolume", -10));
    EXPECT_TRUE(mixer.GetFloat("SFXVolume", value));
    EXPECT_EQ(value, -10.0f);
    value = 42;
    // An unexposed name is refused by both calls with a false return, and the caller's variable is
    // not touched.
    EXPECT_FALSE(mixer.SetFloat("MasterVolume", 1));
    EXPECT_FALSE(mixer.GetFloat("MasterVolume", value));
    EXPECT_EQ(value, 42.0f);
    // Clearing drops the -10 set above, and the parameter reads 0 again, as it would if never set.
    EXPECT_TRUE(mixer.ClearFloat("SFXVolume"));
    EXPECT_TRUE(mixer.GetFloat("SFXVolume", value));
    EXPECT_EQ(value, 0.0f);
}

TEST_F(AudioWorld, ClipsAreFoundByExactName) {
    // Compares pointers, so the lookup must return the very clip that was added. A name that
    // differs only in case gives null.
    EXPECT_EQ(AudioClips::Of(app).Find("jingle"), jingle);
    EXPECT_EQ(AudioClips::Of(app).Find("Jingle"), nullptr);
    EXPECT_FLOAT_EQ(AudioClips::Of(app).Find("click")->length(), 0.2f);
}

}  // namespace
