// The main of every test executable. Runtime start-up for tests is added here as the
// start/cleanup services grow, so that every suite runs on an initialised runtime.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
