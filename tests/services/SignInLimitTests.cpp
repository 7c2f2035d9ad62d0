/*
 * Runs the shared sign-in limit cases directly on the accounts of an embedded back end with a
 * temporary database file.
 */
#include <gtest/gtest.h>

#include "services/embedded/EmbeddedBackend.h"
#include "tests/services/SignInLimitCases.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SignInLimitTests, RepeatedFailuresRefuseTheUsernameUntilTheyAreOld) {
    testsupport::TempDir dir;
    services::embedded::EmbeddedBackend backend(dir.path() + "/services.db");
    servicestest::ExpectSignInLimit(backend.accounts());
}

}  // namespace
