// The main of every test executable: GoogleTest's, with the assert hook installed first, so that a
// broken invariant fails the running test instead of aborting the whole program.
#include <gtest/gtest.h>

#include "tests/support/AssertHook.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::InstallAssertHook();
    return RUN_ALL_TESTS();
}
