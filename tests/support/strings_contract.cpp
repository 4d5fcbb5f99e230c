/*
 * Checks how a TStrings list treats indexes at and beyond its ends. Both checks put "a" in, call
 * `settle`, then add more lines, and compare the whole text afterwards.
 */
#include "support/strings_contract.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"

void ExpectIndexOutsideTheListRaisesEListError(TStrings& lines,
                                               const std::function<void()>& settle) {
  struct Case {
    const char* name;
    std::function<void(TStrings&)> call;
  };
  // Count() is read inside each call, when the list holds two lines, so those cases use index 2,
  // the first one outside.
  const Case cases[] = {
      {"Strings(-1)", [](TStrings& lines) { lines.Strings(-1); }},
      {"Strings(Count())", [](TStrings& lines) { lines.Strings(lines.Count()); }},
      {"Strings(INT_MIN)", [](TStrings& lines) { lines.Strings(INT_MIN); }},
      {"Strings(INT_MAX)", [](TStrings& lines) { lines.Strings(INT_MAX); }},
      {"Delete(-1)", [](TStrings& lines) { lines.Delete(-1); }},
      {"Delete(Count())", [](TStrings& lines) { lines.Delete(lines.Count()); }},
      {"Delete(INT_MAX)", [](TStrings& lines) { lines.Delete(INT_MAX); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is refilled for every case, so a call that wrongly changes it cannot spoil the
    // next.
    lines.Clear();
    lines.Add("a");
    settle();
    lines.Add("b");
    try {
      c.call(lines);
      ADD_FAILURE() << "no EListError raised";
    } catch (const EListError& error) {
      EXPECT_EQ(error.Message(), Ansi("Индекс строки вне списка"));
    }
    EXPECT_EQ(lines.Text(), "a\r\nb\r\n");
  }
}

void ExpectIndexUpToCountLessOneIsReadAndDeleted(TStrings& lines,
                                                 const std::function<void()>& settle) {
  lines.Clear();
  lines.Add("a");
  settle();
  lines.Add("b");
  lines.Add("c");
  // Index 2 is the last of three lines; once it is deleted, index 1 becomes the last and is read
  // and deleted in turn.
  lines.Delete(2);
  EXPECT_EQ(lines.Text(), "a\r\nb\r\n");
  EXPECT_EQ(lines.Strings(1), "b");
  lines.Delete(1);
  EXPECT_EQ(lines.Text(), "a\r\n");
}
