// Moving and spinning obstacles and the water of the maps, stepped frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "game/match/MapManager.h"
#include "game/minigames/obstacles/ObjectMover.h"
#include "game/minigames/obstacles/OceanAudioManager.h"
#include "game/minigames/obstacles/OceanManager.h"
#include "game/settings/GraphicsSettingsManager.h"
#include "tests/support/AppWorld.h"

namespace {

// Each case builds a fresh world with one app, adds the components under test, sets their public
// fields and then steps frames before reading positions, active states or playing sounds. Field
// holds that world and keeps its app current while a test body runs. Shore extends it with a
// listener, a flat sound and a row of shore sounds for the audio tests. Fields are filled in after
// a component is added but before the first step, so the component's first frame already sees
// them.
struct Field {
    // Member order matters: app refers into world and scope is opened on app, so they are built in
    // this sequence and torn down in reverse, closing the scope before the world goes.
    testsupport::AppWorld world;
    engine::App& app = world.Add("field");
    engine::App::Scope scope{app};

    // The collider and the kinematic body go on before the mover, so the mover finds them from its
    // first frame. The returned reference belongs to an object of the app and must not outlive the
    // Field.
    ObjectMover& Mover(engine::Vector3 at, bool withBody = false) {
        engine::GameObject& object = app.CreateGameObject("Obstacle");
        object.transform().SetPosition(at);
        if (withBody) {
            object.AddComponent<engine::BoxCollider>();
            object.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
        }
        return object.AddComponent<ObjectMover>();
    }
    void StepFor(float seconds, float dt) { world.StepFor(seconds, dt); }
};

TEST(ObjectMover, MovesAndSpinsAtItsSpeedAtTwoFrameRates) {
    // The same two seconds are played in coarse and in fine frames, with and without a body, so
    // motion counted per frame instead of per second would miss the expected values.
    for (float dt : {1.0f / 30, 1.0f / 144}) {
        for (bool withBody : {false, true}) {
            Field f;
            ObjectMover& mover = f.Mover({0, 1, 0}, withBody);
            mover.MoveObject = true;
            mover.moveRigibody = withBody;
            // At speed 4 for 2 s the object covers 8 of these 20 units, so it never reaches an end
            // and no pause disturbs the sum.
            mover.HorizontalDist = 20;
            mover.MoveSpeed = 4;
            mover.RotateUpward = true;
            mover.RotationSpeed = 45;
            f.StepFor(2, dt);
            const engine::Vector3 at = mover.transform().position();
            // The slack is 0.05 s of travel, 0.2 units, which is a little more than one frame at
            // 30 frames a second. The spin below gets the same slack in time: 45 degrees a second
            // for 2 s is 90, give or take 2.25.
            EXPECT_NEAR(at.x, 8, 4 * 0.05f) << "dt " << dt << (withBody ? " body" : "");
            EXPECT_NEAR(at.y, 1, 1e-4f);
            EXPECT_NEAR(
                engine::Quaternion::Angle(engine::Quaternion::identity(), mover.transform().rotation()), 90,
                45 * 0.05f)
                << "dt " << dt;
        }
    }
}

TEST(ObjectMover, OppositeSpinFlagsCancelOut) {
    Field f;
    ObjectMover& mover = f.Mover({0, 0, 0});
    // Up and down together must add up to no turn, which leaves the forward spin alone: 30 degrees
    // about z after one second.
    mover.RotateUpward = mover.RotateDownward = true;
    mover.RotateForward = true;
    mover.RotationSpeed = 30;
    f.StepFor(1, 0.02f);
    const engine::Quaternion expected = engine::Quaternion::Euler(0, 0, 30);
    // One frame turns the object by 0.6 degrees, so a limit of 0.5 also catches a single frame too
    // many or too few.
    EXPECT_LT(engine::Quaternion::Angle(expected, mover.transform().rotation()), 0.5f);
}

// The stops an object makes: every point it pauses at, in order.
std::vector<engine::Vector3> Stops(Field& f, ObjectMover& mover, int count) {
    std::vector<engine::Vector3> stops;
    // Remembers the previous frame so that a pause lasting several frames is recorded once, on the
    // frame it begins.
    bool wasStopped = false;
    // The frame limit, 100 s of play, keeps a mover that never stops from hanging the test. The
    // list then comes back short, and the caller has to check its size before indexing.
    for (int frame = 0; frame < 5000 && int(stops.size()) < count; ++frame) {
        f.world.Step(0.02f);
        if (mover.stopMove && !wasStopped) stops.push_back(mover.transform().position());
        wasStopped = mover.stopMove;
    }
    return stops;
}

TEST(ObjectMover, StopsAlongItsPath) {
    struct Case {
        const char* name;
        bool middleStop, opposite, fromMiddle;
        std::vector<float> stops;  // x of each stop
    };
    // Placed at x 0 with an offset of 4 on x.
    const std::vector<Case> cases = {
        {"end to end", false, false, false, {4, 0, 4}},
        {"opposite", false, true, false, {0, 4, 0}},
        {"middle stop", true, false, false, {2, 4, 2, 0, 2}},
        {"middle stop, opposite", true, true, false, {2, 0, 2, 4, 2}},
        {"from the middle", false, false, true, {4, -4, 4}},
    };
    // With ends at 0 and 4, a plain run stops at 4, 0, 4. A middle stop adds 2 on every crossing,
    // in both directions. The opposite flag makes 0 the first end reached, and starting from the
    // middle treats the placed point as the centre, so the ends become 4 and -4.
    for (const Case& c : cases) {
        Field f;
        ObjectMover& mover = f.Mover({0, 0, 0});
        mover.MoveObject = true;
        mover.HorizontalDist = 4;
        mover.MoveSpeed = 10;
        mover.WaitWhenInMiddle = c.middleStop;
        mover.OppositeMovement = c.opposite;
        mover.StartingFromMiddle = c.fromMiddle;
        mover.ReachWaitTime = 0.1f;
        // Collects just as many stops as the case lists, so the path after the last one is not
        // looked at.
        const std::vector<engine::Vector3> stops = Stops(f, mover, int(c.stops.size()));
        ASSERT_EQ(stops.size(), c.stops.size()) << c.name;
        // A frame at speed 10 covers 0.2 units, so this tolerance demands a stop on the point
        // itself and not somewhere within a frame of it.
        for (size_t i = 0; i < stops.size(); ++i)
            EXPECT_NEAR(stops[i].x, c.stops[i], 0.011f) << c.name << " stop " << i;
    }
}

TEST(ObjectMover, AZeroWaitStillPausesOneFrameAtEachStop) {
    Field f;
    // ReachWaitTime is not set here, so the mover runs with the wait it starts out with.
    ObjectMover& mover = f.Mover({0, 0, 0});
    mover.MoveObject = true;
    mover.HorizontalDist = 1;
    mover.MoveSpeed = 5;
    int stoppedFrames = 0;
    float last = 0;
    int unmovedFrames = 0;
    for (int frame = 0; frame < 30; ++frame) {  // 0.6 s: to the end (0.2 s), back (0.2 s), out again
        f.world.Step(0.02f);
        if (mover.stopMove) ++stoppedFrames;
        const float x = mover.transform().position().x;
        // Frame 0 has no earlier position to compare with. Exact equality is enough, because a
        // paused frame leaves x untouched while a moving one shifts it by about 0.1.
        if (frame > 0 && x == last) ++unmovedFrames;
        last = x;
    }
    // One unit at speed 5 takes about ten frames. Out, pause, back and pause use up some 22 of the
    // 30 frames, so the last leg ends before a third stop.
    EXPECT_EQ(stoppedFrames, 2) << "one paused frame at each end";
    EXPECT_EQ(unmovedFrames, 2);
}

TEST(OceanManager, OnlyAStoredOneShowsTheHighQualityWaterAndChangesFollow) {
    struct Case {
        bool stored;
        int value;
        bool high;
    };
    for (const Case& c :
         {Case{false, 0, false}, Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, false}}) {
        Field f;
        // Written before the settings manager and the ocean exist, so both start with the stored
        // value in place. In the first case the key stays absent, which must look the same as a
        // stored 0.
        if (c.stored) f.app.prefs().SetInt("water_quality_value", c.value);
        GraphicsSettingsManager& settings =
            f.app.CreateGameObject("Graphics Settings").AddComponent<GraphicsSettingsManager>();
        engine::GameObject& low = f.app.CreateGameObject("Low Water");
        engine::GameObject& high = f.app.CreateGameObject("High Water");
        engine::GameObject& oceanObject = f.app.CreateGameObject("Ocean");
        OceanManager& ocean = oceanObject.AddComponent<OceanManager>();
        ocean.lowQualityWater = engine::Ref<engine::GameObject>(low);
        ocean.highQualityWater = engine::Ref<engine::GameObject>(high);
        // The references are set by now, so the first frame can pick one water object and switch
        // the other off.
        f.world.Step();
        EXPECT_EQ(high.activeSelf(), c.high) << c.value;
        EXPECT_EQ(low.activeSelf(), !c.high) << c.value;

        // Raises the value opposite to the current state, so each case has to swap both objects.
        // No step follows, which means the handler must act within the call.
        settings.onWaterQualityChanged.Raise(c.high ? 0 : 1);
        EXPECT_EQ(high.activeSelf(), !c.high) << c.value;
        f.app.Destroy(oceanObject);
        f.world.Step();
        // A subscription left behind would make the next change call into a destroyed ocean.
        EXPECT_EQ(settings.onWaterQualityChanged.Count(), 0u) << "let go with the water";
    }
}

struct Shore : Field {
    // The clip is longer than any test here plays, so time() does not wrap and two positions can
    // be compared directly.
    std::shared_ptr<engine::AudioClip> waves = std::make_shared<engine::AudioClip>("waves", 30.0f);
    engine::GameObject& listener = app.CreateGameObject("Listener");
    engine::GameObject& parent = app.CreateGameObject("Water Sounds");
    engine::AudioSource* flat = nullptr;
    std::vector<engine::AudioSource*> sources;
    OceanAudioManager* manager = nullptr;

    MapManager* map = nullptr;

    // The map manager is created before the ocean audio, and the references are handed over before
    // the closing step, so the manager's first frame finds everything. Without a map, the map
    // pointer stays null and must not be used.
    explicit Shore(const std::vector<float>& xs, bool onAMap = true) {
        if (onAMap) map = &app.CreateGameObject("Map Manager").AddComponent<MapManager>();
        engine::GameObject& flatObject = app.CreateGameObject("Flat Water");
        flat = &Source(flatObject, true);
        for (float x : xs) {
            engine::GameObject& object = app.CreateGameObject("Water", &parent.transform());
            object.transform().SetPosition({x, 0, 0});
            // The list keeps the order of xs, so tests can address a source by its place in the
            // row. The sources start disabled, and only the manager turns one on.
            sources.push_back(&Source(object, false));
        }
        manager = &app.CreateGameObject("Ocean Audio").AddComponent<OceanAudioManager>();
        manager->cam = TransformRef(listener.transform());
        manager->audioSourcesParent = TransformRef(parent.transform());
        manager->two_d_audioSource = engine::Ref<engine::AudioSource>(*flat);
        world.Step();
    }
    engine::AudioSource& Source(engine::GameObject& object, bool on) {
        engine::AudioSource& source = object.AddComponent<engine::AudioSource>();
        source.clip = waves;
        source.loop = true;
        source.SetEnabled(on);
        if (on) source.Play();
        return source;
    }
    int Playing() const {
        int n = 0;
        for (engine::AudioSource* s : sources) n += s->isPlaying() ? 1 : 0;
        return n;
    }
};

TEST(OceanAudioManager, TheNearestSourcePlaysOnWhereThePreviousOneWas) {
    Shore shore({0, 20, 40});
    // A full second passes without the map's event, which shows that time alone does not start the
    // shore sounds.
    shore.StepFor(1, 0.02f);
    EXPECT_TRUE(shore.flat->isPlaying()) << "the flat sound plays until the intro is over";
    EXPECT_EQ(shore.Playing(), 0);

    shore.map->onMapSetupFinished.Raise();
    shore.StepFor(2, 0.02f);
    EXPECT_FALSE(shore.flat->gameObject().activeSelf());
    ASSERT_TRUE(shore.sources[0]->isPlaying());
    EXPECT_EQ(shore.Playing(), 1);

    // Walking along the shore hands the sound on without starting it again.
    for (size_t next : {size_t(1), size_t(2)}) {
        // Read before the listener moves, since the switch silences this source and its position
        // would no longer be the one handed on.
        const float before = shore.sources[next - 1]->time();
        shore.listener.transform().SetPosition({shore.sources[next]->transform().position().x, 0, 0});
        shore.world.Step(0.02f);
        ASSERT_TRUE(shore.sources[next]->isPlaying());
        EXPECT_EQ(shore.Playing(), 1);
        EXPECT_GE(shore.sources[next]->time(), before);
        EXPECT_NEAR(shore.sources[next]->time(), before, 0.05f);
        // Guards the comparison above: if a source had started again from zero, the next hop would
        // compare two tiny times and pass for the wrong reason.
        EXPECT_GT(before, 1.9f);
    }
}

TEST(OceanAudioManager, ASingleSourcePlaysFromTheEndOfTheIntroAndNeverSwitches) {
    Shore shore({5});
    shore.map->onMapSetupFinished.Raise();
    shore.StepFor(1, 0.02f);
    EXPECT_TRUE(shore.sources[0]->isPlaying());
    // With one source there is nothing to choose between, so the per-frame selection stays off,
    // and even a listener 495 units away does not stop the sound.
    EXPECT_FALSE(shore.manager->handleAudioSources);
    shore.listener.transform().SetPosition({500, 0, 0});
    shore.StepFor(1, 0.02f);
    EXPECT_TRUE(shore.sources[0]->isPlaying());
}

TEST(OceanAudioManager, WithoutAMapTheFlatSoundPlaysOn) {
    // No map manager exists, so no event can end the intro: the flat sound keeps its role and the
    // shore sources stay silent.
    Shore shore({0, 20}, false);
    shore.StepFor(2, 0.02f);
    EXPECT_TRUE(shore.flat->isPlaying());
    EXPECT_FALSE(shore.manager->handleAudioSources);
    EXPECT_EQ(shore.Playing(), 0);
}

}  // namespace
