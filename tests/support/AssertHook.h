#pragma once

#include <stdexcept>

#include "engine/Assert.h"

namespace testsupport {

// What the test hook throws after reporting a failed ENGINE_ASSERT: it unwinds the code that broke
// the invariant so that the test stops. Code that catches it (a coroutine ends on any exception) does
// not hide the failure, which GoogleTest has recorded already.
class AssertFailedError : public std::logic_error {
public:
    explicit AssertFailedError(const engine::AssertFailure& failure);
};

// Makes every failed ENGINE_ASSERT a GoogleTest failure at the assert's file and line, then throws
// AssertFailedError. The test main installs it before any test runs.
void InstallAssertHook();

}  // namespace testsupport
