/*
 * Turns a failed engine assert into a recorded test failure followed by an exception; both carry
 * the text built by Describe, so the condition and message read the same wherever the failure
 * surfaces.
 */
#include "tests/support/AssertHook.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

namespace {

std::string Describe(const engine::AssertFailure& failure) {
    return std::string("assert failed: ") + failure.condition + " (" + failure.message + ")";
}

void FailRunningTest(const engine::AssertFailure& failure) {
    ADD_FAILURE_AT(failure.file, failure.line) << Describe(failure);
    throw AssertFailedError(failure);
}

}  // namespace

AssertFailedError::AssertFailedError(const engine::AssertFailure& failure)
    : std::logic_error(Describe(failure)) {}

void InstallAssertHook() {
    engine::SetAssertHandler(&FailRunningTest);
}

}  // namespace testsupport
