/*
 * Checks that a Log hands messages to its attached sinks, and that LogCapture, a sink tied to a
 * scope, records them and can silence the default stderr output. Each test builds its own Log and
 * declares captures after it, so they are destroyed while the Log still exists. Messages go in
 * through Info, Warning and Error, and the tests compare what the sinks, captures or redirected
 * stderr collected.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log/Log.h"

namespace {

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(LogTests, SinksReceiveEveryMessageInOrderUntilRemoved) {
    Log log;
    LogCapture capture(log);
    std::vector<std::pair<LogLevel, std::string>> seen;
    auto id = log.AddSink([&](LogLevel level, std::string_view text) { seen.emplace_back(level, text); });
    EXPECT_NE(id, 0u);

    log.Info("starting");
    log.Warning("slow frame");
    log.Error("lost connection");
    log.RemoveSink(id);
    log.RemoveSink(id);  // unknown ids are ignored
    log.Info("after removal");

    std::vector<std::pair<LogLevel, std::string>> expected = {{LogLevel::Info, "starting"},
                                                              {LogLevel::Warning, "slow frame"},
                                                              {LogLevel::Error, "lost connection"}};
    EXPECT_EQ(seen, expected);
    // The capture added first keeps receiving after another sink left.
    EXPECT_EQ(capture.Entries().size(), 4u);
}

TEST(LogTests, CaptureMatchesTextAndLevelAndDetachesWhenDestroyed) {
    Log log;
    LogCapture quiet(log);  // keeps the last message off stderr
    auto outer = std::make_unique<LogCapture>(log);
    log.Warning("prefs file is corrupt");
    {
        LogCapture inner(log);
        log.Error("could not save prefs");
        EXPECT_FALSE(inner.Contains("corrupt"));  // only what arrived while it was attached
        EXPECT_TRUE(inner.Contains(LogLevel::Error, "save"));
    }
    log.Info("saved");

    EXPECT_TRUE(outer->Contains("corrupt"));
    EXPECT_TRUE(outer->Contains(LogLevel::Warning, "corrupt"));
    EXPECT_FALSE(outer->Contains(LogLevel::Error, "corrupt"));
    EXPECT_FALSE(outer->Contains("missing text"));
    EXPECT_EQ(outer->Count(LogLevel::Info), 1u);
    EXPECT_EQ(outer->Count(LogLevel::Warning), 1u);
    EXPECT_EQ(outer->Count(LogLevel::Error), 1u);
    outer->Clear();
    EXPECT_EQ(outer->Count(LogLevel::Info), 0u);
    // Detaches outer ahead of the next message, while quiet stays attached and keeps muting.
    outer.reset();
    log.Error("nobody listens");  // must not reach the destroyed capture
}

TEST(LogTests, DefaultSinkWritesPrefixedLinesToStderrUnlessMuted) {
    Log log;
    // The redirect starts before the first message and is read back after the muting scope closes,
    // so both visible lines land in it.
    testing::internal::CaptureStderr();
    log.Warning("visible");
    {
        // Stays active for the whole block: neither destroying nested nor adding a non-muting
        // capture may bring stderr output back.
        LogCapture muted(log);
        { LogCapture nested(log); }
        log.Error("hidden while a muting capture is active");
        LogCapture echoing(log, /*muteDefaultSink=*/false);
        log.Info("still hidden");
    }
    log.Error("visible again");
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "[warning] visible\n[error] visible again\n");
}

TEST(LogTests, ConcurrentWritersReachTheCaptureAndRemovedSinksStayQuiet) {
    Log log;
    LogCapture capture(log);
    std::atomic<bool> removed = false;
    std::atomic<int> callsAfterRemoval = 0;
    // Runs on the writer threads, hence the atomics. The flag is set only after RemoveSink
    // returns, so a call that sees it set is one that outlived the removal.
    auto id = log.AddSink([&](LogLevel, std::string_view) {
        if (removed) ++callsAfterRemoval;
    });

    constexpr int kThreads = 4;
    constexpr int kMessages = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&log, t] {
            for (int i = 0; i < kMessages; ++i) log.Warning("worker " + std::to_string(t));
        });
    }
    log.RemoveSink(id);
    removed = true;
    for (auto& writer : writers) writer.join();

    // 4 threads times 500 messages gives 2000, counted after the joins so that no writer is still
    // logging.
    EXPECT_EQ(capture.Count(LogLevel::Warning), static_cast<size_t>(kThreads * kMessages));
    EXPECT_EQ(callsAfterRemoval, 0);
}

}  // namespace
