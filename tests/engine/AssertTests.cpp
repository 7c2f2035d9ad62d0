/*
 * Checks what a failed engine assert does inside a test: one GoogleTest failure is reported at the
 * assert's own file and line, and an exception unwinds the call that broke the rule. FailuresOf
 * gathers such failures so that a test can examine them. The coroutine case covers an exception
 * that never reaches the test body, and the death test covers the fallback once no handler is set.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/log/Log.h"
#include "tests/support/AssertHook.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Runs `body` with GoogleTest's failures intercepted, so a test can look at the failures that the
// assert hook reports instead of failing itself.
std::vector<testing::TestPartResult> FailuresOf(const std::function<void()>& body) {
    // Declared outside the block because it is read after the reporter has gone. The reporter's
    // destructor puts the previous reporter back, so interception covers `body` and nothing after
    // it.
    testing::TestPartResultArray intercepted;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &intercepted);
        body();
    }
    std::vector<testing::TestPartResult> failures;
    for (int i = 0; i < intercepted.size(); ++i) failures.push_back(intercepted.GetTestPartResult(i));
    return failures;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test has to come first: with a text shorter than `end` the unsigned subtraction
    // would wrap round.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(AssertHook, FailsTheTestAtTheAssertAndUnwindsTheBrokenCall) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"vector index",
         [] {
             Vector3 v;
             (void)v[3];
         },
         "engine/math/Vector3.h", "Vector3 index out of range"},
        {"no current App", [] { (void)App::Current(); }, "engine/App.cpp",
         "no App is current on this thread"},
    };
    for (const Case& c : cases) {
        bool resumed = false;
        const auto failures = FailuresOf([&] {
            // If the call threw nothing or another type, EXPECT_THROW would add a failure of its
            // own. That one is intercepted too, so the count of exactly one below would no longer
            // hold.
            EXPECT_THROW(
                {
                    c.call();
                    resumed = true;
                },
                testsupport::AssertFailedError);
        });
        EXPECT_FALSE(resumed) << c.what;
        ASSERT_EQ(failures.size(), 1u) << c.what;
        const testing::TestPartResult& failure = failures[0];
        EXPECT_TRUE(failure.failed()) << c.what;
        // file_name() is null for a failure without a location, and a std::string must not be
        // built from null.
        const std::string file = failure.file_name() ? failure.file_name() : "";
        // Only the tail is compared, so the directory that the build puts in front of the path
        // does not matter.
        EXPECT_TRUE(EndsWith(file, c.file)) << file;
        EXPECT_GT(failure.line_number(), 0) << c.what;
        EXPECT_NE(std::string(failure.message()).find(c.message), std::string::npos) << failure.message();
    }
}

// A coroutine ends on any exception and only logs it; the test must fail all the same.
TEST(AssertHook, AFailureInsideACoroutineStillFailsTheTest) {
    testsupport::TempDir dir;
    App app{AppOptions{.name = "test", .dataDir = dir.path()}};
    App::Scope scope{app};
    LogCapture log(app.log());
    Behaviour& owner = app.CreateGameObject("owner").AddComponent<Behaviour>();
    int steps = 0;
    auto routine = [](int& counter) -> Coroutine {
        ++counter;
        co_await NextFrame();
        Vector2 v;
        (void)v[-1];
        ++counter;
    };
    // StartCoroutine runs the first increment, the first Step resumes into the bad index, and the
    // second Step shows that the ended coroutine is not resumed: steps stays 1 and there is one
    // failure, not two.
    const auto failures = FailuresOf([&] {
        owner.StartCoroutine(routine(steps));
        app.Step(0.1f);
        app.Step(0.1f);
    });
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(std::string(failures[0].message()).find("Vector2 index out of range"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Vector2 index out of range"));
}

TEST(AssertHookDeathTest, WithoutAHandlerAFailedAssertPrintsAndAborts) {
    // The statement runs in a child process, so clearing the handler there leaves this process's
    // handler in place for other tests.
    EXPECT_DEATH(
        {
            SetAssertHandler(nullptr);
            Vector4 v;
            (void)v[4];
        },
        "engine/math/Vector4.h:[0-9]+: assert failed: .*Vector4 index out of range");
}

}  // namespace
