/*
 * Tests the start-up of the core service on each back-end kind: the states it passes through, two
 * overlapping starts, and a start that fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log/Log.h"
#include "services/Exceptions.h"
#include "tests/services/ServicesTestWorld.h"

namespace {

using servicestest::Client;
using servicestest::ServicesWorld;

SERVICES_BACKEND_SUITE(ServicesCoreTests);

TEST_P(ServicesCoreTests, CoreStartsOnceAndReportsAFailedStart) {
    ServicesWorld world(GetParam());
    Client& c = world.Add("player");
    auto& core = c.services.Core();
    EXPECT_EQ(core.State(), services::ServicesState::Uninitialized);
    auto first = core.Initialize();
    // No step has run between the two calls, so the first is still pending. Awaiting the first
    // must finish this one as well.
    auto second = core.Initialize();  // while the first is running: the same start-up
    EXPECT_EQ(core.State(), services::ServicesState::Initializing);
    c.Await(first);
    EXPECT_TRUE(second.IsDone());
    EXPECT_EQ(core.State(), services::ServicesState::Initialized);
    EXPECT_TRUE(core.Initialize().IsDone());

    // A back end that cannot start: a request failure, then a retry.
    services::ServicesOptions options;
    // Add fills in the world's back end only when none is set, so this one stays.
    options.backend = world.stores->Unreachable();
    Client& broken = world.Add("broken", options);
    // The capture has to be in place before Initialize, or the logged error would be missed.
    engine::LogCapture capture(broken.app.log());
    auto e = broken.Fail<services::RequestFailedException>(broken.services.Core().Initialize());
    EXPECT_EQ(e.errorCode(), int(services::CommonErrorCode::ServiceUnavailable));
    EXPECT_EQ(broken.services.Core().State(), services::ServicesState::Uninitialized);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "could not start"));
}

}  // namespace
