#include "platform/widgets/application.h"

#include <gtest/gtest.h>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"

namespace {

// Before the windowing system runs there is no box to show an error in (a start that fails that
// early): the message goes to standard error, in UTF-8 for the terminal. This program starts no
// windowing system; every other test of the platform runs with one.
TEST(ApplicationTest, ExceptionBeforeTheWindowingSystemRunsGoesToStandardErrorInUtf8) {
  testing::internal::CaptureStderr();
  Application->ShowException(Exception(Ansi("Ошибка открытия файла «отчёт.dat»")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ошибка открытия файла «отчёт.dat»\n");
}

}  // namespace
