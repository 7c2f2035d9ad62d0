#include "engine/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
// Process-wide: asserts fail on worker threads too, and a test binary installs one handler for all.
std::atomic<AssertHandler> installedHandler{nullptr};
}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    return installedHandler.exchange(handler);
}

void FailAssert(const AssertFailure& failure) {
    if (AssertHandler handler = installedHandler.load()) handler(failure);
    std::fprintf(stderr, "%s:%d: assert failed: %s (%s)\n", failure.file, failure.line, failure.condition,
                 failure.message);
    std::abort();
}

}  // namespace engine
