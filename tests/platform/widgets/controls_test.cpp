/*
 * Checks that form controls and the Qt widgets behind them agree on their text and state. Strings
 * cross between the program's Windows-1251 bytes and Qt's Unicode, so a typical test acts on one
 * side, through a form_ control or through keys, clipboard, input method or mouse on the widget,
 * and then reads the other. The fixture supplies the form and its window, edit and memo. The tests
 * cover text entry and conversion, radio choices, what a screen reader is told, and when a check
 * box runs its handler.
 */
#include "platform/widgets/controls.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/widgets/memo.h"
#include "support/context_menu.h"
#include "support/probe_form.h"
#include "support/type_text.h"

namespace {

class ControlsTest : public ProbeFormTest {};

// However text comes into a box (typed, pasted by key or by the context menu, committed by an input
// method), it goes in at the cursor less the characters Windows-1251 lacks, and the cursor ends
// after what was taken: the next key typed lands there.
TEST_F(ControlsTest, TypedTextReachesTheProgramAsWindows1251AndUnstorableCharactersAreRefused) {
  // The typed text is UTF-8, while bytes holds what the program must read back in Windows-1251.
  struct Case {
    const char* typed;
    const char* bytes;
  };
  // Some expected strings are split because a hex escape swallows each hex digit after it: "\xB9"
  // followed directly by 5 would be read as the single escape \xB95.
  const Case cases[] = {
      {"Иванов Ёж", "\xC8\xE2\xE0\xED\xEE\xE2 \xA8\xE6"},
      {"№5 — «ок» €",
       "\xB9"
       "5 \x97 \xAB\xEE\xEA\xBB \x88"},
      {"a中b", "ab"},
      {"a中文b", "ab"},
      {"x😀y", "xy"},
      {"Ґ\u200Dґ", "\xA5\xB4"},  // a format character: Qt takes it even where it takes no text
  };
  // The box is taken as a plain QWidget so that the same four ways serve both the one-line edit
  // and the memo.
  struct Way {
    const char* name;
    std::function<void(QWidget*, const QString&)> enter;
  };
  const Way ways[] = {
      {"typed", [](QWidget* box, const QString& text) { TypeText(box, text); }},
      {"Ctrl+V",
       [](QWidget* box, const QString& text) {
         QApplication::clipboard()->setText(text);
         QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
       }},
      {"context menu",
       [](QWidget* box, const QString& text) {
         QApplication::clipboard()->setText(text);
         EXPECT_TRUE(ChooseFromContextMenu(box, QStringLiteral("Paste")));
       }},
      {"input method",
       [](QWidget* box, const QString& text) {
         QInputMethodEvent event;
         event.setCommitString(text);
         // sendEvent delivers at once and leaves ownership with the caller, so the event can live
         // on the stack.
         QApplication::sendEvent(box, &event);
       }},
  };
  // Two boxes, four ways and six texts give 48 runs, and each starts again from "[]".
  for (const bool inMemo : {false, true}) {
    for (const Way& way : ways) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(inMemo ? "memo, " : "edit, ") + way.name + ": " + c.typed);
        form_->Edit->SetText("[]");
        form_->Memo->SetText("[]");
        // The cursor goes between the brackets, and only after SetText, since replacing the text
        // could move it. For "a中b" the box must then end up as "[ab!]": the "!" shows that the
        // cursor stands after the accepted text, and "]" that nothing behind it was overwritten.
        lineEdit_->setCursorPosition(1);
        QTextCursor cursor = plainEdit_->textCursor();
        cursor.setPosition(1);
        // textCursor() returns a copy, so moving it has no effect on the box until it is set back.
        plainEdit_->setTextCursor(cursor);
        // The two pointers have no common type of their own, so one is cast to QWidget to let the
        // conditional compile.
        QWidget* box = inMemo ? static_cast<QWidget*>(plainEdit_) : lineEdit_;
        way.enter(box, FromUtf8(c.typed));
        TypeText(box, QStringLiteral("!"));
        // A character Windows-1251 lacks would raise here.
        AnsiString read;
        EXPECT_NO_THROW(read = inMemo ? form_->Memo->Lines->Strings(0) : form_->Edit->GetText());
        // Appended to a string, not a literal plus a string: GCC 12 at -O3 wrongly warns that the
        // latter's copies overlap (-Wrestrict).
        EXPECT_EQ(read, AnsiString("[") + c.bytes + "!]");
      }
    }
  }
}

TEST_F(ControlsTest, EveryPrintableWindows1251ByteShowsAsItsUnicodeAndReadsBackUnchanged) {
  AnsiString bytes;
  // The loop variable is an int because an unsigned char could never exceed 0xFF and the loop
  // would not end. 222 of the 224 values are kept.
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    // DEL and 0x98 (U+0098) are control characters, which no one-line box takes.
    if (byte != 0x7F && byte != 0x98) bytes.push_back(static_cast<char>(byte));
  }

  form_->Edit->SetText(bytes);
  const QString shown = lineEdit_->text();
  // One character per byte is what makes the indexes below valid, so a wrong size stops the test
  // here.
  ASSERT_EQ(shown.size(), static_cast<qsizetype>(bytes.size()));
  // A byte's index is its value less 0x20, less one for each skipped byte below it. 0xC0 has both
  // 0x7F and 0x98 below it, hence 0x22; 0x88 has only 0x7F, hence 0x21.
  EXPECT_EQ(shown[0xC0 - 0x22], QChar(0x0410));  // А
  EXPECT_EQ(shown[0xB9 - 0x22], QChar(0x2116));  // №
  EXPECT_EQ(shown[0x88 - 0x21], QChar(0x20AC));  // €
  EXPECT_EQ(form_->Edit->GetText(), bytes);

  form_->Memo->SetText(bytes);
  EXPECT_EQ(plainEdit_->document()->firstBlock().text(), shown);
  EXPECT_EQ(form_->Memo->Lines->Strings(0), bytes);
  // A single line reads back without a line ending added.
  EXPECT_EQ(form_->Memo->GetText(), bytes);
}

// The emoji is two UTF-16 units, and both must go. The space beside it stays, and in the memo CR
// LF makes one line break, so there are two lines and no empty one between them.
TEST_F(ControlsTest, PasteDropsOnlyTheCharactersWindows1251Lacks) {
  QApplication::clipboard()->setText(FromUtf8("Пётр中 😀Иванов"));
  lineEdit_->paste();
  EXPECT_EQ(form_->Edit->GetText(), "\xCF\xB8\xF2\xF0 \xC8\xE2\xE0\xED\xEE\xE2");

  QApplication::clipboard()->setText(FromUtf8("Пётр中\r\n😀Иванов"));
  plainEdit_->paste();
  ASSERT_EQ(form_->Memo->Lines->Count(), 2);
  EXPECT_EQ(form_->Memo->Lines->Strings(0), "\xCF\xB8\xF2\xF0");
  EXPECT_EQ(form_->Memo->Lines->Strings(1), "\xC8\xE2\xE0\xED\xEE\xE2");
}

TEST_F(ControlsTest, OneLineBoxTakesNoLineBreaksOrControlCharactersHoweverTheyCome) {
  struct Way {
    const char* name;
    std::function<void(QLineEdit*, const QString&)> enter;
  };
  const Way ways[] = {
      {"paste",
       [](QLineEdit* edit, const QString& text) {
         QApplication::clipboard()->setText(text);
         edit->paste();
       }},
      {"insert", [](QLineEdit* edit, const QString& text) { edit->insert(text); }},
      {"input method",
       [](QLineEdit* edit, const QString& text) {
         QInputMethodEvent event;
         event.setCommitString(text);
         QApplication::sendEvent(edit, &event);
       }},
      {"typed", [](QLineEdit* edit, const QString& text) { TypeText(edit, text); }},
  };
  // A line feed, CR LF, a tab, the Unicode line separator, and two control characters, one of them
  // at the very end.
  const char16_t* const texts[] = {u"Пётр\nИванов", u"Пётр\r\nИванов", u"Пётр\tИванов",
                                   u"Пётр\u2028Иванов", u"Пётр\x1bИванов\x7f"};
  for (const Way& way : ways) {
    for (const char16_t* text : texts) {
      const QString entered = QString::fromUtf16(text);
      SCOPED_TRACE(testing::Message()
                   << way.name << " " << entered.toUtf8().toHex(' ').toStdString());
      lineEdit_->clear();
      way.enter(lineEdit_, entered);
      // The unwanted characters vanish without a space in their place, whichever way the text
      // came.
      EXPECT_EQ(lineEdit_->text(), FromUtf8("ПётрИванов"));
    }
  }
}

TEST_F(ControlsTest, EachControlReadsAndSetsItsOwnText) {
  struct Case {
    const char* name;
    TControl* control;
    // Reads the text from the Qt widget itself. GetText alone would also pass for a control that
    // kept the string but never showed it.
    std::function<QString()> shown;
  };
  const Case cases[] = {
      {"Edit", form_->Edit, [this] { return lineEdit_->text(); }},
      {"Button", form_->Button,
       [this] { return window_->findChild<QPushButton*>("Button")->text(); }},
      {"Check", form_->Check, [this] { return window_->findChild<QCheckBox*>("Check")->text(); }},
      {"Radio", form_->Radio, [this] { return window_->findChild<QGroupBox*>("Radio")->title(); }},
      {"Label", form_->Label, [this] { return window_->findChild<QLabel*>("Label")->text(); }},
      {"Memo", form_->Memo, [this] { return plainEdit_->toPlainText(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.control->SetText(Ansi("Пётр №1"));
    EXPECT_EQ(c.shown(), FromUtf8("Пётр №1"));
    EXPECT_EQ(c.control->GetText(), Ansi("Пётр №1"));
  }
}

TEST_F(ControlsTest, RadioGroupItemIndexFollowsTheChosenButtonAndCanBeCleared) {
  // findChildren lists the buttons in child order, and the checks below rely on that order
  // matching the item indexes.
  const auto buttons = window_->findChild<QWidget*>("Radio")->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 3);
  const auto checkedCount = [&] {
    return std::count_if(buttons.begin(), buttons.end(),
                         [](const QRadioButton* b) { return b->isChecked(); });
  };
  EXPECT_EQ(form_->Radio->ItemIndex(), -1);
  EXPECT_EQ(checkedCount(), 0);

  // The order moves both down and up the group, and each step must also clear the button chosen
  // before it.
  for (const int index : {2, 0, 1}) {
    form_->Radio->SetItemIndex(index);
    EXPECT_EQ(form_->Radio->ItemIndex(), index);
    EXPECT_TRUE(buttons[index]->isChecked());
    EXPECT_EQ(checkedCount(), 1);
  }
  // Qt ignores setChecked(false) on the checked button of an exclusive group, so the count
  // confirms that the mark is really gone.
  form_->Radio->SetItemIndex(-1);
  EXPECT_EQ(form_->Radio->ItemIndex(), -1);
  EXPECT_EQ(checkedCount(), 0);

  // A click after clearing shows that the group still takes a choice and that the index follows
  // the user as well as SetItemIndex.
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  EXPECT_EQ(form_->Radio->ItemIndex(), 2);
}

// A screen reader on its way to a radio item speaks the names it meets from the window down, then
// the item's label or name: the group's caption is met once, on the group itself. Neither does
// something between the group and its items bear it, nor is it the items' label.
TEST_F(ControlsTest, ScreenReaderMeetsTheRadioGroupsCaptionOnceOnTheWayToAnItem) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_);
  ASSERT_NE(window, nullptr);
  QStringList items;
  for (QRadioButton* button :
       window_->findChild<QWidget*>("Radio")->findChildren<QRadioButton*>()) {
    SCOPED_TRACE(button->text().toStdString());
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::RadioButton);
    items.append(item->text(QAccessible::Name));
    // A label relation would give the reader the caption a second time, beside the item's own
    // name.
    EXPECT_TRUE(item->relations(QAccessible::Label).isEmpty());
    QStringList namedOnTheWay;
    // Climbs from the item's parent and stops short of the window, whose own name is not the
    // group's concern.
    for (QAccessibleInterface* outer = item->parent(); outer != nullptr && outer != window;
         outer = outer->parent()) {
      const QString name = outer->text(QAccessible::Name);
      if (name.isEmpty()) continue;
      // The role goes in front of the name, so a container that repeated the caption would add an
      // "other" entry and fail the comparison.
      namedOnTheWay.append((outer->role() == QAccessible::Grouping ? "group " : "other ") + name);
    }
    EXPECT_EQ(namedOnTheWay, QStringList{FromUtf8("group Порядок")});
  }
  // Comparing the whole list also catches a missing button, for which the loop above would check
  // nothing.
  EXPECT_EQ(items, QStringList({FromUtf8("Первый"), FromUtf8("Второй"), FromUtf8("Третий")}));
}

TEST_F(ControlsTest, CheckBoxOnClickRunsOnEveryChangeOfTheMarkOnly) {
  std::vector<bool> seen;
  // The handler reads Checked() as it runs, so the new mark must already be in place by then.
  form_->Check->OnClick = [&] { seen.push_back(form_->Check->Checked()); };
  form_->Check->SetChecked(true);
  form_->Check->SetChecked(true);
  form_->Check->SetChecked(false);
  QTest::mouseClick(window_->findChild<QCheckBox*>("Check"), Qt::LeftButton);
  // The second SetChecked(true) changes nothing and adds no entry; the last true comes from the
  // mouse click.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

}  // namespace
