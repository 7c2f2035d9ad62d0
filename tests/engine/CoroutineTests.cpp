/*
 * Exercises the engine's coroutines, awaitable tasks, events and random numbers. The coroutine and
 * task tests share a fixture with one host object and one owner behaviour; they move time on by
 * stepping the App and compare the lines that the routines record. The event and random tests need
 * no App. Much of it concerns lifetime: what is stopped, cancelled or released when a handle goes
 * stale or an owner is deactivated or destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

struct Fixture : enginetest::AppTest<> {
    // Another name for the base's witness, which is built before the App and outlives it, so
    // references held by coroutines and handlers stay valid through teardown.
    std::vector<std::string>& seen = witness;
    GameObject& host = app.CreateGameObject("host");
    Behaviour& owner = host.AddComponent<Behaviour>();

    void Steps(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) app.Step(dt);
    }
};

using Coroutines = Fixture;

TEST_F(Coroutines, RunsSynchronouslyToFirstWaitThenOnStepsOfTheClock) {
    // Captures nothing and takes its state as a parameter. Parameters are kept in the coroutine's
    // own frame, while captures stay in the lambda object and would dangle if that object died
    // during a wait.
    auto routine = [](std::vector<std::string>& out) -> Coroutine {
        out.push_back("begin");
        co_await NextFrame();
        out.push_back("frame");
        co_await WaitForSeconds(1.0f);
        out.push_back("second");
    };
    owner.StartCoroutine(routine(seen));
    EXPECT_EQ(seen, (std::vector<std::string>{"begin"}));
    Steps(1);
    EXPECT_EQ(seen.size(), 2u);
    // The 1 s wait began inside the first step, so these nine bring it to 0.9 s and the step after
    // them to 1.0 s.
    Steps(9);  // 0.9 s after the wait began
    EXPECT_EQ(seen.size(), 2u);
    Steps(1);
    EXPECT_EQ(seen.back(), "second");
}

TEST_F(Coroutines, TimeScaleAffectsScaledWaitsOnly) {
    app.time().timeScale = 0.5f;
    auto scaled = [](std::vector<std::string>& out) -> Coroutine {
        co_await WaitForSeconds(1.0f);
        out.push_back("scaled");
    };
    auto real = [](std::vector<std::string>& out) -> Coroutine {
        co_await WaitForSecondsRealtime(1.0f);
        out.push_back("real");
    };
    owner.StartCoroutine(scaled(seen));
    owner.StartCoroutine(real(seen));
    // Ten steps are 1.0 s of real time but only 0.5 s of scaled time at a timeScale of 0.5; the
    // scaled wait needs twenty.
    Steps(10);
    EXPECT_EQ(seen, (std::vector<std::string>{"real"}));
    Steps(10);
    EXPECT_EQ(seen, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(Coroutines, StopFromInsideFinishesTheStepAndNeverResumes) {
    // Passed by reference because the handle is assigned only after StartCoroutine returns. The
    // routine waits a frame before it reads the handle, so by then it is set.
    CoroutineHandle self;
    auto routine = [](Behaviour& b, CoroutineHandle& me, std::vector<std::string>& out) -> Coroutine {
        co_await NextFrame();
        b.StopCoroutine(me);
        out.push_back("after stop");  // the current step still finishes
        co_await NextFrame();
        out.push_back("never");
    };
    self = owner.StartCoroutine(routine(owner, self, seen));
    Steps(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"after stop"}));
    EXPECT_EQ(app.scheduler().JobCount(), 0u);
}

TEST_F(Coroutines, AHandleOfAnEndedCoroutineNeverReachesTheOneStartedAfterIt) {
    // Job slots are reused: an old handle must neither stop nor wait on the slot's next coroutine.
    auto once = []() -> Coroutine { co_await NextFrame(); };
    CoroutineHandle ended = owner.StartCoroutine(once());
    Steps(1);
    ASSERT_EQ(app.scheduler().JobCount(), 0u);
    auto ticking = [](std::vector<std::string>& out) -> Coroutine {
        for (;;) {
            co_await NextFrame();
            out.push_back("tick");
        }
    };
    CoroutineHandle running = owner.StartCoroutine(ticking(seen));
    EXPECT_NE(running.id, ended.id);
    // Waiting on an ended coroutine is ready at once, even though another one has started since.
    EXPECT_TRUE(ended.await_ready());
    // Must have no effect on the running ticker, which goes on to tick in both of the next steps.
    owner.StopCoroutine(ended);
    Steps(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"tick", "tick"}));
    owner.StopCoroutine(running);
    EXPECT_EQ(app.scheduler().JobCount(), 0u);
}

TEST_F(Coroutines, WaitUntilAndChildCoroutines) {
    bool flag = false;
    auto child = [](std::vector<std::string>& out) -> Coroutine {
        co_await NextFrame();
        out.push_back("child");
    };
    // Capturing by reference works here because the lambda, `flag` and `child` are all locals of
    // the test and live until the coroutine has finished.
    auto parent = [&](std::vector<std::string>& out) -> Coroutine {
        co_await WaitUntil([&] { return flag; });
        out.push_back("flag");
        co_await child(out);
        out.push_back("parent");
    };
    owner.StartCoroutine(parent(seen));
    Steps(3);
    EXPECT_TRUE(seen.empty());
    flag = true;
    // The parent resumes, records "flag" and starts the child, which runs up to its own NextFrame,
    // all in this step. In the next step the child ends and the parent carries on within that same
    // step.
    Steps(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"flag"}));
    Steps(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"flag", "child", "parent"}));
}

TEST_F(Coroutines, DeactivationStopsButDisablingKeepsThem) {
    auto ticker = [](std::vector<std::string>& out) -> Coroutine {
        for (;;) {
            co_await NextFrame();
            out.push_back("tick");
        }
    };
    owner.StartCoroutine(ticker(seen));
    owner.SetEnabled(false);
    Steps(2);
    EXPECT_EQ(seen.size(), 2u);
    // Deactivating the object ends the coroutine for good: activating it again does not bring it
    // back, so the count stays at 2.
    host.SetActive(false);
    host.SetActive(true);
    Steps(2);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Coroutines, DestroyedOwnerEndsCoroutinesInvokesAndSubscriptions) {
    Event<int> event;
    // Tied to the owner, so the subscription goes when the owner is destroyed and Count() drops to
    // 0 without a call to Remove.
    event.Add(&owner, [&](int v) { seen.push_back("event " + std::to_string(v)); });
    owner.Invoke([&] { seen.push_back("invoke"); }, 0.5f);
    auto ticker = [](std::vector<std::string>& out) -> Coroutine {
        for (;;) {
            co_await NextFrame();
            out.push_back("tick");
        }
    };
    owner.StartCoroutine(ticker(seen));
    event.Raise(1);
    // Destruction is not immediate: the first step after it still yields one "tick" before the
    // object goes. The invoke, due after 0.5 s, never runs.
    app.Destroy(host);
    Steps(10);
    event.Raise(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"event 1", "tick"}));
    EXPECT_EQ(event.Count(), 0u);
    EXPECT_EQ(app.scheduler().JobCount(), 0u);
}

TEST_F(Coroutines, InvokeByNameCancelsAndReportsInvoking) {
    // The name is the key by which IsInvoking and CancelInvoke find the pending call.
    owner.Invoke(
        "enable", [&] { seen.push_back("enable"); }, 1.0f);
    EXPECT_TRUE(owner.IsInvoking("enable"));
    owner.CancelInvoke("enable");
    EXPECT_FALSE(owner.IsInvoking("enable"));
    // First call after 0.2 s, then one each 0.3 s; the fourth would come at 1.1 s, beyond the 0.9
    // s stepped here.
    owner.InvokeRepeating(
        "tick", [&] { seen.push_back("tick"); }, 0.2f, 0.3f);
    Steps(9);  // 0.9 s: at 0.2, 0.5 and 0.8
    EXPECT_EQ(seen, (std::vector<std::string>{"tick", "tick", "tick"}));
}

TEST_F(Coroutines, EndOfFrameAndFixedUpdateWaits) {
    struct Order : Behaviour {
        std::vector<std::string>* out;
        void LateUpdate() override { out->push_back("late"); }
    };
    // The pointer has no initial value, so it must be set before the first step calls LateUpdate.
    host.AddComponent<Order>().out = &seen;
    auto routine = [](std::vector<std::string>& out) -> Coroutine {
        co_await WaitForEndOfFrame();
        out.push_back("end of frame");
        co_await WaitForFixedUpdate();
        out.push_back("fixed");
    };
    owner.StartCoroutine(routine(seen));
    app.Step(0.1f);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "late");
    EXPECT_EQ(seen[1], "end of frame");
    app.Step(0.1f);
    // The fixed phase of the second frame comes before its LateUpdate, so "fixed" is the third
    // entry, ahead of another "late".
    EXPECT_EQ(seen[2], "fixed");
}

// ---- tasks ----

struct Waiter : Behaviour {
    std::vector<std::string>* out = nullptr;
    // A member coroutine of a Behaviour is bound to that component's life: if the component is
    // destroyed during the co_await, the lines after it do not run and whoever awaits this task
    // gets a cancellation.
    Task<int> Twice(Task<int> input) {
        int v = co_await input;
        out->push_back("resumed " + std::to_string(v));
        co_return v * 2;
    }
};

using Tasks = Fixture;

TEST_F(Tasks, SourceCompletedFromWorkerResumesOnMainThreadAtNextFrame) {
    auto& waiter = host.AddComponent<Waiter>();
    waiter.out = &seen;
    Task<int> doubled = waiter.Twice(RunOnWorker(app, [] { return 21; }));
    // Holds even if the worker has already returned, because the waiting coroutine is resumed only
    // during a Step.
    EXPECT_FALSE(doubled.IsDone());
    // A real worker thread: wait for it with a bounded wall-clock budget.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!doubled.IsDone() && std::chrono::steady_clock::now() < giveUp) {
        app.Step(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(doubled.IsDone());
    EXPECT_EQ(doubled.Result(), 42);
    EXPECT_EQ(seen, (std::vector<std::string>{"resumed 21"}));
}

TEST_F(Tasks, OwnerDestroyedWhileWaitingIsNotResumedAndAwaitersAreCancelled) {
    auto& waiter = host.AddComponent<Waiter>();
    waiter.out = &seen;
    TaskSource<int> source(app);
    Task<int> doubled = waiter.Twice(source.GetTask());
    std::string outcome;
    auto outer = [](Task<int> t, std::string& result) -> Task<> {
        try {
            co_await t;
            result = "value";
        } catch (const TaskCancelledException&) {
            result = "cancelled";
        }
    };
    Task<> watcher = outer(doubled, outcome);
    app.Destroy(host);
    app.Step(0.1f);
    // The result arrives after the owner has gone. Twice must not resume, since it would write
    // through a destroyed component, and the outer task must end with the cancellation instead of
    // waiting for ever.
    source.SetResult(5);
    app.Step(0.1f);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(outcome, "cancelled");
    EXPECT_TRUE(watcher.IsDone());
}

TEST_F(Tasks, ExceptionsReachTheAwaiterByTypeAndUnobservedOnesAreLogged) {
    auto failing = []() -> Task<int> {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    auto catcher = [&](std::vector<std::string>& out) -> Task<> {
        try {
            co_await failing();
        } catch (const std::runtime_error& e) {
            out.push_back(e.what());
        }
    };
    // This task is dropped too, but it catches the exception itself and so ends without a failure
    // to log.
    catcher(seen);
    LogCapture capture(app.log());
    { failing(); }  // dropped: nobody looks at its failure
    Steps(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"boom"}));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Unobserved task exception: boom"));
}

// ---- events ----

TEST(Events, SnapshotRulesDuringRaise) {
    Event<int> event;
    std::vector<std::string> seen;
    // Declared ahead of its value because the first handler captures it by reference, and the id
    // exists only once the second handler has been added.
    SubscriptionId second = 0;
    event.Add([&](int v) {
        seen.push_back("first " + std::to_string(v));
        event.Remove(second);  // removed during the raise: skipped
        event.Add([&](int w) { seen.push_back("late " + std::to_string(w)); });  // first called next raise
        // The test on v limits the nesting to one level; without it each raise would start
        // another.
        if (v == 1) event.Raise(2);                                              // re-entrant raise
    });
    second = event.Add([&](int v) { seen.push_back("second " + std::to_string(v)); });
    event.Raise(1);
    // The nested raise began after "late" was added, so it sees it; the outer raise does not.
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "first 2", "late 2"}));
}

TEST(Events, SlotAssignmentReplacesAndAddAppends) {
    Slot<void()> slot;
    std::vector<std::string> seen;
    slot = [&] { seen.push_back("a"); };
    slot = [&] { seen.push_back("b"); };
    // A null owner ties the handler to no object. Assignment had already replaced "a" with "b",
    // while Add keeps "b" and puts "c" after it.
    slot.Add(nullptr, [&] { seen.push_back("c"); });
    slot();
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
    // Assigning null removes every handler, the added one included, and an empty slot tests false.
    slot = nullptr;
    EXPECT_FALSE(slot);
}

TEST(RandomTests, RangesAndScript) {
    Random r;
    r.InitState(42);
    for (int i = 0; i < 1000; ++i) {
        // The int overload leaves out its upper bound, while the float overload below may return
        // it.
        int v = r.Range(3, 7);
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 7);
        float f = r.Range(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(9, 2), 9);
    Random a, b;
    a.InitState(7);
    b.InitState(7);
    EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000));
    // Scripted fractions take the place of random draws, one for each call: 0.0 gives 0, 0.999999
    // x 10 is cut down to 9, and 1.0 gives 2 + 1.0 x 2 = 4.
    r.Script({0.0, 0.999999, 1.0});
    EXPECT_EQ(r.Range(0, 10), 0);
    EXPECT_EQ(r.Range(0, 10), 9);
    EXPECT_EQ(r.Range(2.0f, 4.0f), 4.0f);
}

}  // namespace

namespace {

// A predicate that owns a reference must be destroyed exactly once, after the wait. (Some compilers
// destroy such temporaries of a co_await expression twice; the build refuses those compilers.)
TEST_F(Coroutines, PredicateCapturesAreReleasedExactlyOnce) {
    // The use count shows how many copies of the capture are alive. A copy destroyed twice would
    // take the count too low, and one that leaked would leave it above 1.
    auto token = std::make_shared<int>(0);
    auto routine = [](std::shared_ptr<int> shared) -> Coroutine {
        co_await WaitUntil([shared] { return *shared > 0; });
    };
    owner.StartCoroutine(routine(token));
    Steps(1);
    EXPECT_EQ(token.use_count(), 3);  // ours, the coroutine's parameter, the waiting predicate
    *token = 1;
    // The predicate now holds, so the coroutine runs to its end and gives up both its parameter
    // and the predicate's copy.
    Steps(2);
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
