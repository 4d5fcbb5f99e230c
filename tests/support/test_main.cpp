/*
 * Runs the tests with a listener that resets the runtime seams.
 */
#include <gtest/gtest.h>

#include "support/seams_restored.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new RuntimeSeamsRestored);
  return RUN_ALL_TESTS();
}
