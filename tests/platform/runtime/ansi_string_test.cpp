/*
 * Checks, from a table of counts and expected texts, that a number is joined with the right one of
 * three Russian noun forms.
 */
#include "platform/runtime/ansi_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(CountedNounTest, TheNounTakesTheFormRussianGivesItAfterTheCount) {
  struct Case {
    std::uint64_t count;
    const char* expected;
  };
  // The last two digits come first: 111 and 112 take the third form as 11 and 12 do, while 101
  // follows its final 1. 4294967294 ends in 4 and exceeds a signed 32-bit integer.
  const Case cases[] = {
      {0, "0 записей"},
      {1, "1 запись"},
      {2, "2 записи"},
      {4, "4 записи"},
      {5, "5 записей"},
      {10, "10 записей"},
      {11, "11 записей"},
      {12, "12 записей"},
      {14, "14 записей"},
      {19, "19 записей"},
      {20, "20 записей"},
      {21, "21 запись"},
      {22, "22 записи"},
      {25, "25 записей"},
      {101, "101 запись"},
      {111, "111 записей"},
      {112, "112 записей"},
      {1001, "1001 запись"},
      {2147483647, "2147483647 записей"},
      {4294967294, "4294967294 записи"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(CountedNoun(c.count, Ansi("запись"), Ansi("записи"), Ansi("записей")),
              Ansi(c.expected));
  }
}

}  // namespace
