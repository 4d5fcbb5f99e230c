/*
 * Runs the same index checks on a plain TStringList and on the form's memo lines, both reached
 * through TStrings pointers, so the two implementations are held to one contract. Each check
 * refills its list from empty, with a flush between the first line and the rest, then compares the
 * text left behind.
 */
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "platform/application.h"
#include "platform/exception.h"
#include "support/probe_form.h"

namespace {

class StringsIndexTest : public ProbeFormTest {};

// Both lists hold "a" and "b"; in the memo "b" is still held back, so an index past the drawn
// lines is checked against the held-back ones too.
TEST_F(StringsIndexTest, IndexOutsideTheListRaisesEListErrorAndLeavesTheLinesAsTheyWere) {
  TStringList plainList;
  struct Implementation {
    const char* name;
    TStrings* lines;
  };
  const Implementation implementations[] = {{"TStringList", &plainList},
                                            {"memo", form_->Memo->Lines}};
  struct Case {
    const char* name;
    std::function<void(TStrings&)> call;
  };
  // The lambdas call Count() only when run, on the filled list, so Strings(Count()) asks for index
  // 2 with valid indexes 0 and 1.
  const Case cases[] = {
      {"Strings(-1)", [](TStrings& lines) { lines.Strings(-1); }},
      {"Strings(Count())", [](TStrings& lines) { lines.Strings(lines.Count()); }},
      {"Strings(INT_MIN)", [](TStrings& lines) { lines.Strings(INT_MIN); }},
      {"Strings(INT_MAX)", [](TStrings& lines) { lines.Strings(INT_MAX); }},
      {"Delete(-1)", [](TStrings& lines) { lines.Delete(-1); }},
      {"Delete(Count())", [](TStrings& lines) { lines.Delete(lines.Count()); }},
      {"Delete(INT_MAX)", [](TStrings& lines) { lines.Delete(INT_MAX); }},
  };
  for (const Implementation& implementation : implementations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(implementation.name) + ": " + c.name);
      TStrings& lines = *implementation.lines;
      // Refilling for each case keeps a line lost in one case from failing the next.
      lines.Clear();
      lines.Add("a");
      FlushPendingLines();
      lines.Add("b");
      try {
        c.call(lines);
        // ADD_FAILURE records the failure without leaving the test, so the text is still compared.
        ADD_FAILURE() << "no EListError raised";
      } catch (const EListError& error) {
        EXPECT_EQ(error.Message(), Ansi("Индекс строки вне списка"));
      }
      EXPECT_EQ(lines.Text(), "a\r\nb\r\n");
    }
  }
}

// The last index is inside, for lines held back in the memo as for drawn ones.
TEST_F(StringsIndexTest, IndexUpToCountLessOneIsReadAndDeleted) {
  TStringList plainList;
  // The cast gives both list elements one type, which the braced list needs for deduction.
  for (TStrings* lines : {static_cast<TStrings*>(&plainList), form_->Memo->Lines}) {
    SCOPED_TRACE(lines == &plainList ? "TStringList" : "memo");
    lines->Clear();
    lines->Add("a");
    FlushPendingLines();
    lines->Add("b");
    lines->Add("c");
    // Of indexes 0 to 2 this removes "c"; index 1 is then the last, read and deleted below.
    lines->Delete(2);
    EXPECT_EQ(lines->Text(), "a\r\nb\r\n");
    EXPECT_EQ(lines->Strings(1), "b");
    lines->Delete(1);
    EXPECT_EQ(lines->Text(), "a\r\n");
  }
}

}  // namespace
