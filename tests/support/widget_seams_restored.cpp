/*
 * Resets the runtime seams first, then the dialog, memo and progress window ones.
 */
#include "platform/widgets/test_seams.h"
#include "support/seams_restored.h"

void SeamsRestored::OnTestEnd(const ::testing::TestInfo& test) {
  RuntimeSeamsRestored::OnTestEnd(test);
  SetDialogSeam({});
  SetMemoBlockSeam(nullptr);
  SetProgressWindowDelay(std::nullopt);
}
