/*
 * Checks how AudioManager fades sounds in and out, stops them all at once and hands over from one
 * manager to the next. Tests build a manager from a list of sounds, mostly address them by name,
 * step the app and read volume and playing state from the AudioSource behind the entry. Expected
 * volumes come from linear ramps: two seconds from 0 up to the entry volume, and one second down
 * unless a test shortens it. Values in mid-fade get a tolerance, while end values must match the
 * entry volume.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/app/audio/AudioManager.h"
#include "tests/app/AppShellFixture.h"

namespace {

struct AudioManagerTest : apptest::AppShellFixture {
    Sound MakeSound(const std::string& name, float volume = 1, bool playOnAwake = false) {
        Sound s;
        s.name = name;
        s.clip = engine::AudioClips::Of(app).Add(name, 100);
        s.volume = volume;
        // Looping keeps a sound from running out by itself, so a source found silent was silenced
        // by the manager.
        s.loop = true;
        s.playOnAwake = playOnAwake;
        return s;
    }
    AudioManager& MakeManager(const std::string& objectName, std::vector<Sound> sounds) {
        // The list is assigned after AddComponent but still inside the build scope. Callers read
        // the entries' sources right after this returns, without a step, so the manager has to be
        // set up from the full list when the scope closes.
        engine::App::BuildScope build(app);
        auto& manager = app.CreateGameObject(objectName).AddComponent<AudioManager>();
        manager.sounds = std::move(sounds);
        return manager;
    }
    // Dereferences without a check, so the name must belong to an entry whose source has been
    // created.
    static engine::AudioSource& Source(AudioManager& m, const std::string& name) {
        return *m.Find(name)->source;
    }
};

TEST_F(AudioManagerTest, FadeInRisesToTheEntryVolumeOverTwoSeconds) {
    AudioManager& m = MakeManager("Audio", {MakeSound("music", 0.5f)});
    m.Play("music");
    engine::AudioSource& src = Source(m, "music");
    EXPECT_TRUE(src.isPlaying());
    // Half of the two-second fade: 0.5 * 1.0 / 2 = 0.25.
    StepFor(1.0f);
    EXPECT_NEAR(src.volume, 0.25f, 0.02f);
    // Now 2.1 s in total, a little past the end, so frame rounding cannot leave the fade one step
    // short.
    StepFor(1.1f);
    EXPECT_FLOAT_EQ(src.volume, 0.5f);

    // Playing it again restarts it from the beginning with a new fade-in.
    StepFor(1.0f);
    m.Play("music");
    EXPECT_LT(src.time(), 0.05f);
    EXPECT_LT(src.volume, 0.05f);
    StepFor(2.1f);
    EXPECT_FLOAT_EQ(src.volume, 0.5f);
}

TEST_F(AudioManagerTest, StopFadesOutFromTheEntryVolumeOrStopsAtOnce) {
    AudioManager& m = MakeManager("Audio", {MakeSound("a", 0.8f), MakeSound("b")});
    engine::AudioSource& a = Source(m, "a");
    engine::AudioSource& b = Source(m, "b");
    m.Stop("a", true);  // not playing: nothing
    EXPECT_FALSE(a.isPlaying());

    m.ForcePlay("a");
    m.ForcePlay("b");
    EXPECT_FLOAT_EQ(a.volume, 0.8f) << "a forced play keeps the volume";
    m.Stop("a", true);
    m.Stop("b", false);
    EXPECT_FALSE(b.isPlaying());
    // Half of the one-second fade-out: 0.8 * (1 - 0.5) = 0.4.
    StepFor(0.5f);
    EXPECT_TRUE(a.isPlaying());
    EXPECT_NEAR(a.volume, 0.4f, 0.03f);
    StepFor(0.6f);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_FLOAT_EQ(a.volume, 0.8f) << "back at the entry volume for the next play";

    // Faded out and played again: from 0 up to the full entry volume.
    m.Play("a");
    // The source was back at 0.8 after the fade-out, so a low value here shows that Play itself
    // starts again from 0.
    EXPECT_LT(a.volume, 0.05f);
    StepFor(2.1f);
    EXPECT_FLOAT_EQ(a.volume, 0.8f);

    m.Play("unknown");
    m.ForcePlay("unknown");
    m.Stop("unknown", true);
    m.ForceStop("a");
    EXPECT_FALSE(a.isPlaying());

    // A record that is not one of the manager's entries has no fade state to use: it is ignored.
    Sound copy = *m.Find("a");
    // Playing through the copy would reach the same source as the entry, which is why a is the one
    // checked.
    m.PlaySound(copy);
    m.ForcePlay(copy);
    Step();
    EXPECT_FALSE(a.isPlaying());
}

TEST_F(AudioManagerTest, StopAllHoldsBackFadeInsButNotForcedPlays) {
    AudioManager& m = MakeManager("Audio", {MakeSound("music"), MakeSound("jingle"), MakeSound("goal")});
    m.ForcePlay("music");
    m.StopAllSounds();
    EXPECT_TRUE(m.isStopping);
    // Both calls come while isStopping is set: the fade-in has to wait for the flag to clear, the
    // forced play starts at once.
    m.Play("jingle");
    m.ForcePlay("goal");
    EXPECT_TRUE(Source(m, "goal").isPlaying());
    StepFor(0.5f);
    EXPECT_FALSE(Source(m, "jingle").isPlaying()) << "waits for the stop-everything fade";
    StepFor(0.6f);
    EXPECT_FALSE(m.isStopping);
    EXPECT_FALSE(Source(m, "music").isPlaying());
    // The waiting play starts in a frame after the flag clears, so it gets a few more steps.
    StepFor(0.1f);
    EXPECT_TRUE(Source(m, "jingle").isPlaying());

    // Nothing playing: no stop-everything wait at all.
    m.ForceStop("jingle");
    m.ForceStop("goal");
    m.StopAllSounds();
    EXPECT_FALSE(m.isStopping);
}

TEST_F(AudioManagerTest, ASoundPlayedWhileItFadesOutIsHeard) {
    AudioManager& m = MakeManager("Audio", {MakeSound("music", 0.6f)});
    engine::AudioSource& src = Source(m, "music");
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "ForcePlay" : "Play");
        m.ForcePlay("music");
        m.Stop("music", true);
        // Stops halfway through the fade-out, so the next play meets a fade that is still running.
        StepFor(0.5f);
        if (forced)
            m.ForcePlay("music");
        else
            m.Play("music");
        // Long enough for both dangers to show: a leftover fade-out would stop the source after
        // another 0.5 s, and a fade-in needs 2 s to reach 0.6.
        StepFor(2.5f);
        EXPECT_TRUE(src.isPlaying());
        EXPECT_FLOAT_EQ(src.volume, 0.6f);
        m.ForceStop("music");
    }
}

TEST_F(AudioManagerTest, AFadeInCutShortLeavesTheEntryVolume) {
    // A fade-in ends at the entry volume once its source stops, and keeps rising through a forced
    // play (which restarts the source); a stopped sound must not keep a half-faded volume.
    enum class Cut { Stop, ForceStop, ForcePlay };
    AudioManager& m = MakeManager("Audio", {MakeSound("music", 0.8f)});
    engine::AudioSource& src = Source(m, "music");
    for (Cut cut : {Cut::Stop, Cut::ForceStop, Cut::ForcePlay}) {
        SCOPED_TRACE(static_cast<int>(cut));
        m.Play("music");
        // A quarter of the fade-in: the volume is near 0.8 * 0.5 / 2 = 0.2, well below the limit
        // asserted next.
        StepFor(0.5f);
        ASSERT_LT(src.volume, 0.5f);
        if (cut == Cut::Stop) m.Stop("music", false);
        if (cut == Cut::ForceStop) m.ForceStop("music");
        if (cut == Cut::ForcePlay) {
            m.ForcePlay("music");
            // The fade is now 1.5 s old, so about 0.6 is expected. Had the forced play frozen the
            // volume, it would still be near 0.2.
            StepFor(1.0f);
            EXPECT_GT(src.volume, 0.5f) << "the fade-in goes on";
            StepFor(0.6f);
        } else {
            EXPECT_FALSE(src.isPlaying());
            // A forced play keeps the volume it finds, and no step runs in between, so the check
            // below shows that the stop itself had restored 0.8.
            m.ForcePlay("music");
        }
        EXPECT_TRUE(src.isPlaying());
        EXPECT_FLOAT_EQ(src.volume, 0.8f);
        m.ForceStop("music");
    }
}

TEST_F(AudioManagerTest, AFadeOutShorterThanAFrameStillEndsTheStopEverythingWait) {
    AudioManager& m = MakeManager("Audio", {MakeSound("music"), MakeSound("jingle")});
    // Half of the 0.02 s frame, so a single step jumps past the whole fade and must still clear
    // isStopping.
    m.audioStoppingTime = 0.01f;
    m.ForcePlay("music");
    Step();
    m.StopAllSounds();
    Step();
    EXPECT_FALSE(Source(m, "music").isPlaying());
    EXPECT_FALSE(m.isStopping);
    m.Play("jingle");
    EXPECT_TRUE(Source(m, "jingle").isPlaying());
}

TEST_F(AudioManagerTest, NewestManagerTakesOverAndTheOldOneFadesOut) {
    std::vector<Sound> firstSounds = {MakeSound("menu_music", 1, true)};
    std::vector<Sound> secondSounds = {MakeSound("lobby_music", 1, true)};
    // The builders refer to the local lists, which live until the test ends. MakeManager takes its
    // list by value, so loading a scene leaves them intact.
    app.sceneManager().RegisterScene("First", [&](engine::App&) { MakeManager("FirstAudio", firstSounds); });
    app.sceneManager().RegisterScene("Second",
                                     [&](engine::App&) { MakeManager("SecondAudio", secondSounds); });
    app.sceneManager().LoadScene("First");
    Step();
    AudioManager* first = AudioManager::Instance().Get();
    ASSERT_NE(first, nullptr);
    StepFor(2.1f);
    // Kept as a Ref so that the test can still ask, after the old manager is destroyed, whether
    // the source exists.
    engine::Ref<engine::AudioSource> oldMusic = first->Find("menu_music")->source;
    EXPECT_FLOAT_EQ(oldMusic->volume, 1.0f);

    app.sceneManager().LoadScene("Second");
    Step();
    AudioManager* second = AudioManager::Instance().Get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The first manager outlives its scene so that it can fade out, and is reachable through
    // oldInstance meanwhile.
    EXPECT_EQ(AudioManager::oldInstance().Get(), first);
    EXPECT_TRUE(first->isStopping);
    engine::AudioSource& newMusic = Source(*second, "lobby_music");
    StepFor(0.5f);
    // Both fades run side by side: the old one is halfway through 1 s (0.5), the new one a quarter
    // through 2 s (0.25).
    EXPECT_NEAR(oldMusic->volume, 0.5f, 0.05f);
    EXPECT_NEAR(newMusic.volume, 0.25f, 0.05f);
    StepFor(0.6f);
    EXPECT_FALSE(oldMusic) << "the old manager's object is gone after a second";
    EXPECT_FALSE(AudioManager::oldInstance());
    EXPECT_TRUE(newMusic.isPlaying());
    StepFor(1.0f);
    EXPECT_FLOAT_EQ(newMusic.volume, 1.0f);
}

// Running fades go on when the public sound list grows (and its entries move) under them.
TEST_F(AudioManagerTest, FadesSurviveTheSoundListGrowing) {
    AudioManager& m = MakeManager("Audio", {MakeSound("music", 0.5f), MakeSound("wind", 0.8f)});
    // These refer to the sources, not to the list entries, so they stay valid when the list moves.
    engine::AudioSource& music = Source(m, "music");
    engine::AudioSource& wind = Source(m, "wind");
    m.ForcePlay("wind");
    m.Play("music");
    m.Stop("wind", true);
    StepFor(0.2f);
    const Sound* before = m.sounds.data();
    // Growing from 2 to 66 entries makes the vector reallocate. A fade that held a pointer or
    // reference to its entry would be left with freed memory.
    for (int i = 0; i < 64; ++i) m.sounds.push_back(MakeSound("extra" + std::to_string(i)));
    ASSERT_NE(m.sounds.data(), before) << "the list must have moved for this test to mean anything";
    // The wind fade-out is now 1.2 s old and must have ended, restoring 0.8. The music fade-in
    // needs the further second below.
    StepFor(1.0f);
    EXPECT_FALSE(wind.isPlaying());
    EXPECT_FLOAT_EQ(wind.volume, 0.8f);
    StepFor(1.0f);
    EXPECT_FLOAT_EQ(music.volume, 0.5f);
}

TEST_F(AudioManagerTest, ClickSoundPlaysTheClickSource) {
    AudioManager& m = MakeManager("Audio", {});
    engine::AudioSource* source = nullptr;
    {
        engine::App::BuildScope build(app);
        source = &m.gameObject().AddComponent<engine::AudioSource>();
        // Turned off inside the build scope, so the click is not started by the source waking up
        // and playing can be credited to the call below.
        source->playOnAwake = false;
        source->clip = engine::AudioClips::Of(app).Add("click", 0.2f);
    }
    engine::AudioSource& click = *source;
    m.buttonClickAudioSource = engine::Ref<engine::AudioSource>(click);
    m.PlayButtonClickSound();
    EXPECT_TRUE(click.isPlaying());
}

}  // namespace
