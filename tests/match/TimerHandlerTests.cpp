// The shared countdown across peers on the stepped clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "game/match/TimerHandler.h"
#include "tests/match/MatchWorld.h"

namespace {

using matchtest::In;
using matchtest::MatchWorld;

TimerHandler* Timer(engine::App& app) {
    return In(app, [] { return TimerHandler::Instance().Get(); });
}

// What one peer's countdown did, with the App's clock time of each event.
struct TimerSpy {
    engine::App* app = nullptr;
    std::vector<std::string> events;
    double overAt = -1;
    std::vector<int> tickValues;
    std::vector<float> tickPitches;
    int lastPlays = 0;

    void Attach(engine::App& a) {
        app = &a;
        TimerHandler* timer = Timer(a);
        auto& tickObject = a.CreateGameObject("tick");
        engine::AudioSource* tick = &tickObject.AddComponent<engine::AudioSource>();
        tick->playOnAwake = false;
        tick->clip = std::make_shared<engine::AudioClip>("tick", 0.3f);
        timer->tickSource = engine::Ref<engine::AudioSource>(*tick);
        timer->onTimerStart.Add([this] { events.push_back("start"); });
        timer->onTimerOver.Add([this, timer] {
            events.push_back(timer->isTimerStarted ? "over (still started)" : "over");
            overAt = app->time().realtimeSinceStartup;
        });
        timer->onTick.Add([this, timer, tick] {
            // A tick that played this frame restarted its source at time 0 with the new pitch.
            if (tick->isPlaying() && tick->time() == 0 &&
                (tickValues.empty() || tickValues.back() != timer->remainingTime)) {
                tickValues.push_back(timer->remainingTime);
                tickPitches.push_back(tick->pitch);
            }
        });
    }
};

// A host and one client in session, each with a spy on its countdown.
struct SpiedPair {
    MatchWorld world;
    std::vector<TimerSpy> spies = std::vector<TimerSpy>(2);

    SpiedPair() {
        world.AddPeer("host");
        world.AddPeer("c1");
        world.StartSession(1);
        world.EnterTestRoom();  // the lobby's countdown belongs to its ready board
        spies[0].Attach(world.host());
        spies[1].Attach(world.peer(1));
    }
};

// A countdown of D seconds ends more than D - 2 and at most D - 1 seconds after the host's call, on
// the host and on a client whose clock is offset and whose link has latency.
TEST(SharedCountdown, TimingOnHostAndClient) {
    struct Case {
        int duration;
        double stampFraction;    // of the host's server time at the call
        const char* firstLabel;  // on the host
        std::vector<int> ticks;
    };
    const std::vector<Case> cases = {
        {11, 0.4, "00:10", {3, 2, 1, 0}},
        {11, 0.0, "00:11", {3, 2, 1, 0}},  // a whole-second stamp first shows the full duration
        {3, 0.5, "00:02", {1, 0}},         // first shows 2, which never ticks
    };
    for (const Case& c : cases) {
        MatchWorld world;
        world.AddPeer("host");
        engine::App& client = world.AddPeer("c1");
        // The client's own clock runs 3.7 s ahead of the host's, and its link has latency both ways.
        for (int i = 0; i < 185; ++i) client.Step(MatchWorld::kFrame);
        world.network.SetLink("host", "c1", {0.06});
        world.network.SetLink("c1", "host", {0.06});
        world.StartSession(1);
        world.EnterTestRoom();
        world.StepFor(2.0f);  // let the client's estimate of the server clock settle
        net::NetworkManager* hostNet = MatchWorld::Net(world.host());
        ASSERT_TRUE(world.StepUntil([&] {
            const double t = hostNet->ServerTime();
            const double off = std::abs(t - std::floor(t) - c.stampFraction);
            return std::min(off, 1 - off) < 0.005;
        }));

        std::vector<TimerSpy> spies(2);
        spies[0].Attach(world.host());
        spies[1].Attach(client);
        engine::Text& label = world.host().CreateGameObject("label").AddComponent<engine::Text>();
        TimerHandler* hostTimer = Timer(world.host());
        hostTimer->timerTexts.push_back(engine::Ref<engine::Text>(label));
        std::string firstLabel;
        hostTimer->onTick.Add([&] {
            if (firstLabel.empty()) firstLabel = label.text;
        });
        const double callHost = world.host().time().realtimeSinceStartup;
        const double callClient = client.time().realtimeSinceStartup;
        In(world.host(), [&] { TimerHandler::Instance()->StartTimer(c.duration, false, false, true); });
        ASSERT_TRUE(world.StepUntil([&] { return spies[0].overAt >= 0 && spies[1].overAt >= 0; }));

        const double d = c.duration;
        const double hostElapsed = spies[0].overAt - callHost;
        const double clientElapsed = spies[1].overAt - callClient;
        EXPECT_GT(hostElapsed, d - 2) << c.duration;
        EXPECT_LE(hostElapsed, d - 1 + MatchWorld::kFrame + 1e-6) << c.duration;
        EXPECT_GT(clientElapsed, d - 2 - 0.1) << c.duration;
        EXPECT_LE(clientElapsed, d - 1 + 0.1) << c.duration;
        EXPECT_EQ(firstLabel, c.firstLabel) << c.duration;
        for (TimerSpy& spy : spies) {
            EXPECT_EQ(spy.events, (std::vector<std::string>{"start", "over (still started)"}))
                << spy.app->name();
            EXPECT_EQ(spy.tickValues, c.ticks) << spy.app->name() << " " << c.duration;
            EXPECT_EQ(spy.tickPitches.back(), 1.5f) << spy.app->name();
            TimerHandler* timer = Timer(*spy.app);
            EXPECT_FALSE(timer->isTimerStarted);
            EXPECT_EQ(timer->remainingTime, 0);
        }
    }
}

TEST(SharedCountdown, ALateJoinersCopyIsSilentAndReachesOnlyIt) {
    MatchWorld world;
    for (const char* name : {"host", "c1", "c2"}) world.AddPeer(name);
    world.StartSession(2);
    world.EnterTestRoom();
    TimerHandler* c1 = Timer(world.peer(1));
    TimerHandler* c2 = Timer(world.peer(2));
    engine::AudioSource& sound = world.peer(2).CreateGameObject("sound").AddComponent<engine::AudioSource>();
    sound.playOnAwake = false;
    sound.clip = std::make_shared<engine::AudioClip>("countdown", 30);
    c2->audioSource = engine::Ref<engine::AudioSource>(sound);
    In(world.host(),
       [] { TimerHandler::Instance()->StartTimerForSpecifiedPlayer(20, net::RpcParams::To(2)); });
    EXPECT_TRUE(Timer(world.host())->isTimerStarted);
    ASSERT_TRUE(world.StepUntil([&] { return c2->isTimerStarted; }));
    world.StepFor(0.5f);
    EXPECT_FALSE(c1->isTimerStarted);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_GE(c2->remainingTime, 18);
}

TEST(SharedCountdown, HostRulesRestartsAndInterrupts) {
    SpiedPair pair;
    MatchWorld& world = pair.world;
    std::vector<TimerSpy>& spies = pair.spies;
    TimerHandler* hostTimer = Timer(world.host());
    TimerHandler* clientTimer = Timer(world.peer(1));

    // Clients cannot start or stop it; the host cannot start a second one while one runs.
    engine::LogCapture clientLog(world.peer(1).log());
    In(world.peer(1), [&] { clientTimer->StartTimer(5, false, false, false); });
    In(world.peer(1), [&] { clientTimer->StartTimerRpc(0, 5, false, false, false); });
    EXPECT_TRUE(clientLog.Contains(engine::LogLevel::Warning, "StartTimerRpc"));
    world.StepFor(0.3f);
    EXPECT_TRUE(spies[0].events.empty());
    EXPECT_TRUE(spies[1].events.empty());
    In(world.host(), [&] { hostTimer->InterruptTimer(); });  // nothing running: nothing sent

    In(world.host(), [&] { hostTimer->StartTimer(30, true, false, false); });
    In(world.host(), [&] { hostTimer->StartTimer(5, true, false, false); });  // refused
    ASSERT_TRUE(world.StepUntil([&] { return clientTimer->isTimerStarted; }));
    world.StepFor(1.0f);
    EXPECT_GE(clientTimer->remainingTime, 27);
    In(world.host(), [&] { hostTimer->InterruptTimer(); });
    ASSERT_TRUE(world.StepUntil([&] { return !clientTimer->isTimerStarted; }));
    world.StepFor(0.5f);
    for (TimerSpy& spy : spies) EXPECT_EQ(spy.events, std::vector<std::string>{"start"}) << spy.app->name();
    EXPECT_EQ(clientTimer->remainingTime, 0);
}

TEST(SharedCountdown, ZeroEndsInTheFirstStepAndLabelsReadMinutesAndSeconds) {
    MatchWorld world;
    world.AddPeer("host");
    world.StartSession(0);
    world.EnterTestRoom();
    TimerHandler* timer = Timer(world.host());
    engine::GameObject& labelObject = world.host().CreateGameObject("label");
    engine::Text& label = labelObject.AddComponent<engine::Text>();
    timer->timerTexts.push_back(engine::Ref<engine::Text>(label));
    TimerSpy spy;
    spy.Attach(world.host());
    int ticks = 0;
    timer->onTick.Add([&] { ++ticks; });

    In(world.host(), [&] { timer->StartTimer(0, false, false, false); });
    EXPECT_EQ(spy.events, (std::vector<std::string>{"start", "over (still started)"}));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(label.text, "00:00");

    In(world.host(), [&] { timer->StartTimer(75, false, false, false); });
    std::vector<std::string> seen;
    timer->onTick.Add([&] { seen.push_back(label.text); });
    world.StepFor(1.2f);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front() == "01:15" || seen.front() == "01:14") << seen.front();
}

// The intense phase with the countdown sound off: the sound starts at 5 seconds left and its pitch
// climbs from the original to the target over 5 seconds; the panel shows only while it runs.
TEST(SharedCountdown, TheIntensePhaseStartsTheSoundAndRampsItsPitch) {
    MatchWorld world;
    world.AddPeer("host");
    world.StartSession(0);
    world.EnterTestRoom();
    engine::App& host = world.host();
    TimerHandler* timer = Timer(host);
    engine::AudioSource& sound = host.CreateGameObject("sound").AddComponent<engine::AudioSource>();
    sound.playOnAwake = false;
    sound.clip = std::make_shared<engine::AudioClip>("countdown", 60);
    timer->audioSource = engine::Ref<engine::AudioSource>(sound);
    engine::GameObject& panel = host.CreateGameObject("panel");
    panel.SetActive(false);
    timer->timerUI = engine::Ref<engine::GameObject>(panel);

    struct Frame {
        int left;
        bool playing;
        float pitch;
    };
    std::vector<Frame> frames;
    timer->onTick.Add([&] { frames.push_back({timer->remainingTime, sound.isPlaying(), sound.pitch}); });
    In(host, [&] { timer->StartTimer(9, false, true, false); });
    EXPECT_TRUE(panel.activeSelf());
    ASSERT_TRUE(world.StepUntil([&] { return !timer->isTimerStarted; }));
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(sound.isPlaying()) << "the end stops the countdown sound";

    size_t first = 0;
    while (first < frames.size() && !frames[first].playing) ++first;
    ASSERT_LT(first, frames.size());
    EXPECT_EQ(frames[first].left, 5);
    EXPECT_GT(frames[first - 1].left, 5);
    EXPECT_FLOAT_EQ(frames[first].pitch, 1.0f);
    for (size_t i = first + 1; i + 1 < frames.size(); ++i) EXPECT_GE(frames[i].pitch, frames[i - 1].pitch);
    // The ramp outlives the countdown by less than a second and ends on the target.
    world.StepFor(1.0f);
    EXPECT_FLOAT_EQ(sound.pitch, 2.0f);
}

}  // namespace

// An interrupt raised by a handler of the countdown's own events stops it at that step, whichever
// step it is, and no over event follows on any peer.
TEST(SharedCountdown, AnInterruptFromAnyHandlerStopsItWithoutTheOverEvent) {
    enum class From { Start, FirstTick, LaterTick, LastTick };
    struct Case {
        const char* name;
        From from;
    };
    const std::vector<Case> cases = {
        {"start event", From::Start},
        {"first tick", From::FirstTick},
        {"a later tick", From::LaterTick},
        {"last tick", From::LastTick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpiedPair pair;
        MatchWorld& world = pair.world;
        std::vector<TimerSpy>& spies = pair.spies;
        TimerHandler* host = Timer(world.host());
        int ticks = 0;
        bool interrupted = false;
        auto interrupt = [&] {
            if (interrupted) return;
            interrupted = true;
            In(world.host(), [&] { host->InterruptTimer(); });
        };
        host->onTimerStart.Add([&] {
            if (c.from == From::Start) interrupt();
        });
        host->onTick.Add([&] {
            ++ticks;
            const bool now = (c.from == From::FirstTick && ticks == 1) ||
                             (c.from == From::LaterTick && ticks == 10) ||
                             (c.from == From::LastTick && host->remainingTime == 0);
            if (now) interrupt();
        });

        In(world.host(), [&] { host->StartTimer(3, false, false, false); });
        world.StepFor(4.0f);
        EXPECT_TRUE(interrupted);
        for (TimerSpy& spy : spies) {
            // A client counts down on its own view of the clock and may reach its last tick before
            // the host's interrupt arrives.
            if (c.from == From::LastTick && spy.app != &world.host()) continue;
            EXPECT_EQ(spy.events, std::vector<std::string>{"start"}) << spy.app->name();
            EXPECT_LT(spy.overAt, 0) << spy.app->name();
        }
        EXPECT_FALSE(host->isTimerStarted);
        EXPECT_FALSE(Timer(world.peer(1))->isTimerStarted);
        // Nothing ticks after the step that interrupted.
        if (c.from == From::Start) EXPECT_EQ(ticks, 0);
        if (c.from == From::FirstTick) EXPECT_EQ(ticks, 1);
        if (c.from == From::LaterTick) EXPECT_EQ(ticks, 10);

        // The countdown can run again after the interrupt and then ends as usual.
        spies[0].events.clear();
        In(world.host(), [&] { host->StartTimer(0, false, false, false); });
        EXPECT_EQ(spies[0].events.back(), "over (still started)");
    }
}
