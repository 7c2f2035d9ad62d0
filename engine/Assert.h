#pragma once

// ENGINE_ASSERT(condition, message) checks an invariant of the program (never outside input: that is
// validated and rejected instead). It is on in every build. A failure goes to the installed handler;
// by default it prints "FILE:LINE: assert failed: CONDITION (MESSAGE)" to stderr and aborts. The test
// harness installs a handler that fails the running test and unwinds it instead.

namespace engine {

// A failed assert: the condition's text, the message, and where it is in the source.
struct AssertFailure {
    const char* condition;
    const char* message;
    const char* file;
    int line;
};

// Called on the thread whose assert failed. It may throw to unwind the failing code; if it returns,
// the program aborts, since the code after a broken invariant must not run. An exception thrown from
// a noexcept function (a destructor) still ends the program.
using AssertHandler = void (*)(const AssertFailure& failure);

// Installs the handler for the whole process (nullptr restores the default) and returns the previous
// one. Safe to call from any thread.
AssertHandler SetAssertHandler(AssertHandler handler);

// Reports a failed assert to the handler; ENGINE_ASSERT calls it.
[[noreturn]] void FailAssert(const AssertFailure& failure);

}  // namespace engine

#define ENGINE_ASSERT(condition, message) \
    (static_cast<bool>(condition) ? void(0) : ::engine::FailAssert({#condition, message, __FILE__, __LINE__}))
