// The shared countdown across peers on the stepped clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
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

TEST(SharedCountdown, ElevenSecondsEndNineToTenSecondsAfterTheCallOnEveryPeer) {
    MatchWorld world;
    world.AddPeer("host");
    engine::App& client = world.AddPeer("c1");
    // The client's own clock runs 3.7 s ahead of the host's, and its link has latency both ways.
    for (int i = 0; i < 185; ++i) client.Step(MatchWorld::kFrame);
    world.network.SetLink("host", "c1", {0.06});
    world.network.SetLink("c1", "host", {0.06});
    world.StartSession(1);
    world.StepFor(2.0f);  // let the client's estimate of the server clock settle

    std::vector<TimerSpy> spies(2);
    spies[0].Attach(world.host());
    spies[1].Attach(client);
    const double callHost = world.host().time().realtimeSinceStartup;
    const double callClient = client.time().realtimeSinceStartup;
    In(world.host(), [] { TimerHandler::Instance()->StartTimer(11, false, false, true); });
    ASSERT_TRUE(world.StepUntil([&] { return spies[0].overAt >= 0 && spies[1].overAt >= 0; }));

    const double hostElapsed = spies[0].overAt - callHost;
    const double clientElapsed = spies[1].overAt - callClient;
    EXPECT_GT(hostElapsed, 9.0 - 0.021);
    EXPECT_LE(hostElapsed, 10.0 + 0.021);
    EXPECT_GT(clientElapsed, 9.0 - 0.1);
    EXPECT_LE(clientElapsed, 10.0 + 0.1);
    for (TimerSpy& spy : spies) {
        EXPECT_EQ(spy.events, (std::vector<std::string>{"start", "over (still started)"})) << spy.app->name();
        EXPECT_EQ(spy.tickValues, (std::vector<int>{3, 2, 1, 0})) << spy.app->name();
        EXPECT_EQ(spy.tickPitches, (std::vector<float>{1, 1, 1, 1.5f})) << spy.app->name();
        TimerHandler* timer = Timer(*spy.app);
        EXPECT_FALSE(timer->isTimerStarted);
        EXPECT_EQ(timer->remainingTime, 0);
    }
}

TEST(SharedCountdown, HostRulesRestartsAndInterrupts) {
    MatchWorld world;
    world.AddPeer("host");
    world.AddPeer("c1");
    world.StartSession(1);
    std::vector<TimerSpy> spies(2);
    spies[0].Attach(world.host());
    spies[1].Attach(world.peer(1));
    TimerHandler* hostTimer = Timer(world.host());
    TimerHandler* clientTimer = Timer(world.peer(1));

    // Clients cannot start or stop it; the host cannot start a second one while one runs.
    In(world.peer(1), [&] { clientTimer->StartTimer(5, false, false, false); });
    In(world.peer(1), [&] { clientTimer->StartTimerRpc(0, 5, false, false, false); });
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

}  // namespace
