#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/widgets/application.h"
#include "support/seams_restored.h"

// GUI tests share one application object, started as the program starts it.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // GoogleTest owns its listeners.
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeamsRestored);
  // Offscreen unless the caller chose a display: test discovery at build time runs here too.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("XDG_RUNTIME_DIR", PERSONNEL_TEST_RUNTIME_DIR, 0);
  Application->Initialize(argc, argv);
  const int result = RUN_ALL_TESTS();
  Application->Shutdown();
  return result;
}
