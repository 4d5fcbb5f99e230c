/*
 * Resets the runtime seams once a test, its TearDown included, has ended, passed or failed.
 */
#include "support/seams_restored.h"

#include <chrono>

#include "platform/runtime/test_seams.h"

void RuntimeSeamsRestored::OnTestEnd(const ::testing::TestInfo&) {
  SetProgressClock(nullptr);
  SetLockPatience(std::chrono::milliseconds(0));
  SetFileCallHook(nullptr);
  SetMemorySources({});
  SetDecimalSeparator('\0');
}
