// Health of the own player (damage, immunity, the bar, the hurt overlay, the death report) and the
// character's sounds with a scripted random source.
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/AudioSource.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/app/ui/View.h"
#include "game/player/AnimationEvents.h"
#include "game/player/PlayerAudio.h"
#include "game/settings/TouchControls.h"
#include "tests/player/PlayerWorld.h"

namespace {

using playertest::In;
using playertest::MatchWorld;
using playertest::PlayerWorld;

// The touch controls' health bar, its number and the hurt overlay, in peer 0's scene.
struct HealthUI {
    // Plain pointers for the checks; the scene's objects own the components, so they are valid
    // only while the peer's app lives.
    engine::Slider* bar = nullptr;
    engine::Text* number = nullptr;
    View* hurt = nullptr;

    // Builds the widgets and wires them into TouchControls. The tests here do this before spawning
    // the player whose health is shown.
    explicit HealthUI(engine::App& app) {
        In(app, [&] {
            engine::GameObject& controls = app.CreateGameObject("Touch Controls");
            auto& touch = controls.AddComponent<TouchControls>();
            engine::GameObject& barObject = app.CreateGameObject("Health Bar", &controls.transform());
            bar = &barObject.AddComponent<engine::Slider>();
            // Starting hidden means that a bar seen later was switched on by the player's code,
            // not by this setup.
            barObject.SetActive(false);
            number = &app.CreateGameObject("Health Text", &controls.transform()).AddComponent<engine::Text>();
            engine::GameObject& overlay = app.CreateGameObject("Hurt", &controls.transform());
            overlay.AddComponent<engine::CanvasGroup>();
            hurt = &overlay.AddComponent<View>();
            hurt->animationType = View::Animations::FADE_ONLY;
            // Kept short so that the overlay can open and hide again within the 0.6 s the overlay
            // test waits.
            hurt->completionTime = 0.1f;
            // Hidden at first for the same reason as the bar: an active overlay then proves that
            // damage opened it.
            overlay.SetActive(false);
            touch.healthSlider = engine::Ref<engine::Slider>(*bar);
            touch.healthSliderText = engine::Ref<engine::Text>(*number);
            touch.damageHurtUI = engine::Ref<View>(*hurt);
        });
    }
    // Reads the bar's own switch, whatever the state of its parents.
    bool barShown() const { return bar->gameObject().activeSelf(); }
};

TEST(Health, DamageDownToZeroHidesTheBarAndReportsTheDeathOnce) {
    PlayerWorld w(1);
    w.Spawn(0, {-3, 0.1f, 0});
    HealthUI ui(w.peer(1));
    PlayerManager* own = w.Spawn(1, {3, 0.1f, 0});
    w.Enable(1);
    HealthManager& health = *own->healthManager;
    EXPECT_EQ(health.currentHealth, 100);
    EXPECT_FLOAT_EQ(ui.bar->maxValue(), 100);
    EXPECT_TRUE(ui.barShown());

    // 150 against a health of 100 must stop at 0, not run on to -50. The two checks after it come
    // before any step, so the owner's side has to react within the call.
    In(w.peer(1), [&] { health.TakeDamage(150); });
    EXPECT_EQ(health.currentHealth, 0);
    EXPECT_FALSE(ui.barShown());
    // The death needs the network: these steps let the report reach the host, which marks the
    // player eliminated, and let both copies of the character die.
    w.StepFor(0.2f);
    EXPECT_TRUE(MatchWorld::Roster(w.host())->GetPlayerData(w.id(1)).isEliminated);
    EXPECT_TRUE(own->isDead);
    EXPECT_TRUE(w.Character(0, 1)->isDead);

    // Dead: further damage stays at 0 and changes nothing.
    In(w.peer(1), [&] { health.TakeDamage(10); });
    w.StepFor(0.2f);
    EXPECT_EQ(health.currentHealth, 0);
    EXPECT_FALSE(ui.barShown());
}

TEST(Health, ImmunityRefusesDamageAndKeepsTheBarHidden) {
    PlayerWorld w(0);
    HealthUI ui(w.host());
    PlayerManager* own = w.Spawn(0, {0, 0.1f, 0});
    HealthManager& health = *own->healthManager;
    // Set before Enable, since enabling is what shows the bar for a player who can be hurt.
    health.isImmune = true;
    w.Enable(0);
    EXPECT_FALSE(ui.barShown());
    In(w.host(), [&] { health.TakeDamage(40); });
    EXPECT_EQ(health.currentHealth, 100);
    EXPECT_FALSE(own->isDead);
}

TEST(Health, OverlappingBarAnimationsEndOnTheFinalHealthAndTheOverlayFlashes) {
    PlayerWorld w(0);
    HealthUI ui(w.host());
    PlayerManager* own = w.Spawn(0, {0, 0.1f, 0});
    w.Enable(0);
    HealthManager& health = *own->healthManager;

    // Health falls to 70 at once while the bar slides there from 100, so a reading 0.1 s later
    // must lie strictly between the two.
    In(w.host(), [&] { health.TakeDamage(30); });
    // No step has run yet: the overlay opens inside the damage call itself.
    EXPECT_TRUE(ui.hurt->gameObject().activeSelf());
    w.StepFor(0.1f);
    const float midway = ui.bar->value();
    EXPECT_LT(midway, 100);
    EXPECT_GT(midway, 70);
    // The second hit lands while the first slide is still under way. Health is now 100 - 30 - 20 =
    // 50, and a first animation left to finish last would put the bar back on 70.
    In(w.host(), [&] { health.TakeDamage(20); });
    w.StepFor(0.5f);
    EXPECT_FLOAT_EQ(ui.bar->value(), 50);
    EXPECT_EQ(ui.number->text, "50");
    // The overlay hid itself once its opening had completed.
    EXPECT_FALSE(ui.hurt->gameObject().activeSelf());
}

TEST(Sounds, EachEventPlaysItsSoundAtAScriptedVolumeAndPitch) {
    PlayerWorld w(1);
    w.Spawn(0, {-3, 0.1f, 0});
    w.Spawn(1, {3, 0.1f, 0});
    // The host's copy of client 1's character: a remote copy plays every sound too.
    PlayerManager& copy = *w.Character(0, 1);
    PlayerAudio& audio = *copy.GetComponent<PlayerAudio>();
    AnimationEvents& events = *copy.controller->animEvents;

    struct Case {
        const char* name;
        std::function<void()> raise;
        // A pointer to member, so that a row can name the source it expects before it is looked up
        // on the actual PlayerAudio.
        engine::Ref<engine::AudioSource> PlayerAudio::*source;
        float volume, pitch;  // with the draws scripted to (0, 1): the minimum volume, the maximum pitch
    };
    // The first flag of onJump tells a landing from a take-off and the second adds fall damage, so
    // one event leads to three different sounds. Several rows share a source and differ only in
    // volume or pitch: a footstep and a crouch step both use the foot source, at 0.8 and 0.4.
    const Case cases[] = {
        {"footstep", [&] { events.OnFootStep(); }, &PlayerAudio::footAudioSource, 0.8f, 0.8f},
        {"crouch step", [&] { events.OnCrouchWalk(); }, &PlayerAudio::footAudioSource, 0.4f, 0.8f},
        {"swing", [&] { events.OnAttack(); }, &PlayerAudio::pickPointAudioSource, 0.08f, 1.2f},
        {"splash", [&] { copy.OnFallUnderWater.Raise(); }, &PlayerAudio::jumpAudioSource, 0.2f, 1.0f},
        {"pool splash", [&] { copy.OnFallUnderPool.Raise(); }, &PlayerAudio::jumpAudioSource, 0.2f, 1.0f},
        {"crouch", [&] { copy.controller->onCrouchSoundCanPlay.Raise(true); },
         &PlayerAudio::crouchAudioSource, 0.04f, 0.7f},
        {"jump", [&] { copy.controller->onJump.Raise(false, false); }, &PlayerAudio::jumpAudioSource, 0.07f,
         0.9f},
        {"landing", [&] { copy.controller->onJump.Raise(true, false); }, &PlayerAudio::footAudioSource, 0.8f,
         0.8f},
        {"fall damage", [&] { copy.controller->onJump.Raise(true, true); }, &PlayerAudio::jumpAudioSource,
         0.1f, 0.9f},
    };
    for (const Case& c : cases) {
        engine::AudioSource& source = *(audio.*c.source);
        In(w.host(), [&] {
            // Rows share sources, so a sound left over from an earlier row could pass the
            // isPlaying check below.
            source.Stop();
            // The first draw sets the volume and the second the pitch. Scripting them right before
            // the event keeps other draws from using them up.
            w.host().random().Script({0, 1});
            c.raise();
        });
        // Nothing left over shows that the sound took both draws.
        EXPECT_EQ(w.host().random().ScriptedLeft(), 0u) << c.name;
        EXPECT_FLOAT_EQ(source.volume, c.volume) << c.name;
        EXPECT_FLOAT_EQ(source.pitch, c.pitch) << c.name;
        EXPECT_TRUE(source.isPlaying()) << c.name;
    }

    // The hit plays as set, with no draw.
    In(w.host(), [&] { copy.attackHandler->onPlayerHit.Raise(); });
    EXPECT_TRUE(audio.hitAudioSource->isPlaying());

    // Steps in a pool use the water clip (0.4 s against the dry 0.3 s; playback runs at the pitch).
    for (bool inPool : {false, true}) {
        engine::AudioSource& foot = *audio.footAudioSource;
        // This flag on the copy selects the clip, so it has to be set before the step is raised.
        copy.isUnderPool = inPool;
        In(w.host(), [&] {
            foot.Stop();
            w.host().random().Script({0, 0});  // pitch 0.7
            events.OnFootStep();
        });
        w.StepFor(0.5f);  // 0.35 s of clip time: past the dry clip, inside the water one
        // At pitch 0.7 the dry clip lasts 0.3 / 0.7 = 0.43 s and the water clip 0.4 / 0.7 = 0.57
        // s. At 0.5 s only the water one is still playing.
        EXPECT_EQ(foot.isPlaying(), inPool) << (inPool ? "pool" : "dry");
    }
}

TEST(Sounds, ARunningOwnCharacterStepsAtTheRunningPitch) {
    PlayerWorld w(0);
    PlayerManager* own = w.Spawn(0, {0, 0.1f, 0});
    PlayerAudio& audio = *own->GetComponent<PlayerAudio>();
    // The event is raised without a step in between, so the flag is still as set here when the
    // sound is chosen.
    own->controller->isRunning = true;
    In(w.host(), [&] {
        // Both draws at 1 give the upper ends of the ranges: volume 1 and pitch 1.1, where the
        // footstep in the table above reaches only 0.8 in pitch.
        w.host().random().Script({1, 1});
        own->controller->animEvents->OnFootStep();
    });
    EXPECT_FLOAT_EQ(audio.footAudioSource->volume, 1);
    EXPECT_FLOAT_EQ(audio.footAudioSource->pitch, 1.1f);
}

}  // namespace
