/*
 * Drives the application's main window through simulated clicks, keys, drops and dialogs, and
 * checks the listing, the message boxes and the bytes of the files left on disk. A base fixture
 * builds a fresh window for each test and queues the answers that file dialogs will take; a second
 * fixture adds a 150,000-record file and commands that run long enough to cancel. A click returns
 * after its command has ended, so answers, timers and modal watchers must be in place before it.
 * The window, the data file name and the decimal separator are process-wide state, reset around
 * each test.
 */
#include "window/unit1.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/data_file.h"
#include "platform/runtime/cp1251.h"
#include "platform/runtime/float_conversion.h"
#include "platform/widgets/dialog_seam.h"
#include "platform/widgets/progress_window.h"
#include "support/dialog_answers.h"
#include "support/drop.h"
#include "support/fault_injection.h"
#include "support/file_size_limit.h"
#include "support/held_lock.h"
#include "support/long_command.h"
#include "support/main_window.h"
#include "support/modal_answer.h"
#include "support/process_resources.h"
#include "support/records.h"
#include "support/temp_folder.h"
#include "support/type_text.h"

namespace {

using MessageKind = DialogSeam::MessageKind;

// The real window, offscreen, with its message boxes and file dialogs answered by the test.
class Form1Test : public ::testing::Test {
 protected:
  // The data file name and the current record are globals that outlive a window, so they are
  // emptied before the new one is shown. The separator is fixed to a point because the tests type
  // "12.5" and expect "1,5" to be refused, whatever the machine's locale says.
  void SetUp() override {
    saved_separator_ = DecimalSeparator();
    SetDecimalSeparator('.');
    DataFileName.clear();
    CurrentRecord = {};
    window_ = ShowFreshMainWindow();
    ASSERT_NE(window_, nullptr);
  }

  // Runs while the fixture's members still exist, so the forms go before the dialog answers and
  // the temporary folder do. The separator goes back last, to the value SetUp read before changing
  // it.
  void TearDown() override {
    Application->DestroyForms();
    SetDecimalSeparator(saved_separator_);
  }

  // Looks a child up by both object name and widget type, so a control of another class counts as
  // not found. The failure is recorded without ending the test and null is returned, which means
  // callers that use the result directly must name a control that exists.
  template <class Widget = QWidget>
  Widget* Find(const char* name) const {
    auto* widget = window_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  QLineEdit* Box(const char* name) const { return Find<QLineEdit>(name); }
  QString BoxText(const char* name) const { return Box(name)->text(); }
  // Enters text through TypeText, on top of what the box already holds. That is why TypeRecord
  // clears its boxes first, while SetSearchKey below replaces the text outright.
  void Type(const char* name, const char* utf8) { TypeText(Box(name), QString::fromUtf8(utf8)); }

  // The click is delivered synchronously: a command, with any dialog it opens, has finished when
  // this returns. Whatever should happen during the command must therefore be arranged beforehand,
  // by a queued answer, a ModalAnswer or a timer.
  void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }

  // Shortcut keys reach the active window only.
  bool ShowActive() {
    window_->show();
    window_->activateWindow();
    return QTest::qWaitForWindowActive(window_);
  }

  // Presses Ctrl and the key where the named control has the focus, and lets the button the key
  // stands for come up again: a shortcut clicks it as the mouse does, after a short press.
  void PressCtrl(const char* focus, Qt::Key key) {
    // The key goes to the focused widget itself, so the shortcut has to get past a text box that
    // could want the key. The wait then runs the event loop until no button is down; without it
    // the caller would look at the window before the command had run.
    QWidget* widget = Find(focus);
    widget->setFocus();
    QTest::keyClick(widget, key, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] {
      for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
        if (button->isDown()) return false;
      }
      return true;
    }));
  }

  // Adds to the end of a queue, so several answers serve several dialogs in turn. An empty
  // optional stands for a dialog the user cancelled. An answer that no dialog takes stays queued,
  // and a test that expects this clears the queue itself.
  void AnswerFileDialog(std::optional<std::string> fileName) {
    dialogs_.fileAnswers.push_back(fileName);
  }

  void CreateDataFile(const std::string& fileName) {
    AnswerFileDialog(fileName);
    Click("Button2");
  }

  void OpenDataFile(const std::string& fileName) {
    AnswerFileDialog(fileName);
    Click("Button5");
  }

  // The numbers are kept as the text a user would type, so that unusable input such as "один" or
  // an empty day can be expressed too. The pointers are borrowed: a string built at run time, like
  // the 56-letter name used further down, must outlive the record.
  struct TypedRecord {
    const char* name;
    const char* department;
    const char* day;
    const char* month;
    const char* year;
    const char* position;
  };

  // A successful add leaves month and year in their boxes, so without the clearing a second
  // record's "11" would be typed into a box that still holds "3". Day, month and year are Edit3,
  // Edit6 and Edit7; Edit4 between them in number is the position.
  void TypeRecord(const TypedRecord& record) {
    for (const char* box : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit6", "Edit7"})
      Box(box)->clear();
    Type("Edit1", record.name);
    Type("Edit2", record.department);
    Type("Edit3", record.day);
    Type("Edit6", record.month);
    Type("Edit7", record.year);
    Type("Edit4", record.position);
  }

  void AddRecord(const TypedRecord& record) {
    TypeRecord(record);
    Click("Button1");
  }

  // Opens a data file of these records and starts from an empty listing.
  void OpenFileOf(const std::vector<EmployeeRecord>& records) {
    // The open lists a heading and all the records; the click after it empties the listing but
    // leaves the data file chosen. A search or sort that follows thus works on this file, and the
    // listing holds its output alone.
    OpenDataFile(folder_.WriteFile("staff.dat", FileImage(records)));
    Click("Button3");
  }

  // Drops local files on the window where the named control is (the bare window for null).
  Qt::DropAction DropFiles(const char* control, const std::vector<std::string>& fileNames) {
    // Needs at least one file name, since the first also becomes the text part of the dropped
    // data. Names are handled as bytes throughout, because a file name on disk need not be valid
    // UTF-8.
    QList<QUrl> urls;
    for (const std::string& name : fileNames) {
      // Percent-encoding the raw bytes carries any name through the URL unchanged: "staff\xff.dat"
      // becomes "staff%FF.dat", where a conversion to QString would have lost the byte. The slash
      // is exempt so that the path keeps its folders.
      const QByteArray path = QByteArray::fromStdString(name).toPercentEncoding("/");
      urls.append(QUrl::fromEncoded("file://" + path, QUrl::StrictMode));
    }
    QMimeData data;
    data.setUrls(urls);
    // File managers offer the names as text too, which a text box would take.
    data.setText(QString::fromUtf8(fileNames.front()));
    return DropOn(control, data);
  }

  Qt::DropAction DropOn(const char* control, const QMimeData& data) {
    // The window's bottom right corner is free of controls.
    const QPoint where = control == nullptr ? QPoint(window_->width() - 10, window_->height() - 10)
                                            : Find(control)->geometry().center();
    // The controls are direct children of the window, so the centre of a control's geometry is
    // already a point in window coordinates and needs no mapping.
    return DropOnWindow(*window_, where, data);
  }

  // Sets the three boxes of the search key, shared by the linear and the binary search. Replacing
  // the text matters for Edit8 and Edit9, which start out holding their own names instead of being
  // empty.
  void SetSearchKey(const char* day, const char* month, const char* year) {
    Box("Edit5")->setText(QString::fromUtf8(day));
    Box("Edit8")->setText(QString::fromUtf8(month));
    Box("Edit9")->setText(QString::fromUtf8(year));
  }

  // Borrowed, not owned: the forms are destroyed through the application in TearDown, so the
  // pointer must not be deleted here or used afterwards.
  QWidget* window_ = nullptr;
  TempFolder folder_;
  DialogAnswers dialogs_;
  char saved_separator_ = '.';
};

TEST_F(Form1Test, WindowIsBuiltFromItsDesign) {
  // On a real windowing system (the Wayland run) the compositor has the last word on the size.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8(Form1Design.Caption));
  EXPECT_EQ(window_->size(), QSize(Form1Design.Width, Form1Design.Height));
  EXPECT_FALSE(window_->windowIcon().isNull());

  // Qt keeps an object's children in the order they were created, as long as none is raised or
  // lowered, so this list can be compared with the order of the design table. Children that are
  // not widgets are left out, as the table has no row for them.
  QStringList creationOrder;
  for (QObject* child : window_->children()) {
    if (child->isWidgetType()) creationOrder.append(child->objectName());
  }
  QStringList designOrder;
  for (const ControlRow& row : Form1Controls()) {
    const ControlDesign& design = row.Design;
    SCOPED_TRACE(design.Name);
    designOrder.append(QString::fromUtf8(design.Name));
    QWidget* widget = Find(design.Name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(design.Left, design.Top, design.Width, design.Height));
    // Compares the control's own hidden flag and not whether it can be seen, because a control
    // counts as not visible whenever its window is not shown, whatever its own setting.
    EXPECT_EQ(widget->isHidden(), !design.Visible);
    // Two fonts are in use: a control with a font of its own has 16 pixels, and one that takes the
    // form's font has 11.
    EXPECT_EQ(widget->font().pixelSize(), design.Font == FontChoice::Own ? 16 : 11);
    // A null name in the design means that the row prescribes none, so nothing is compared; the
    // same holds for the description below. The names that end up in use are checked in the screen
    // reader test.
    if (design.AccessibleName != nullptr) {
      EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(design.AccessibleName));
    }
    if (design.AccessibleDescription != nullptr) {
      EXPECT_EQ(widget->accessibleDescription(), QString::fromUtf8(design.AccessibleDescription));
    }
    const QString text = QString::fromUtf8(design.Text);
    // The design has one text per row, but each kind of control shows it through a different
    // property: labels and buttons as text, a group box as its title. Check boxes are buttons too
    // and are covered by the second cast.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), text);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), text);
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      EXPECT_EQ(group->title(), text);
      QStringList items;
      // Radio items are created inside the group and not on the window, so they are missing from
      // the creation order above and are compared here against the row's own item list, captions
      // and order together.
      for (auto* item : group->findChildren<QRadioButton*>()) items.append(item->text());
      QStringList designItems;
      for (const char* item : design.Items) designItems.append(QString::fromUtf8(item));
      EXPECT_EQ(items, designItems);
    }
  }
  // Equality of the two lists catches a swapped order as well as a widget on the window that has
  // no row in the design.
  EXPECT_EQ(creationOrder, designOrder);
  EXPECT_TRUE(Find<QLabel>("Label3")->wordWrap());
}

TEST_F(Form1Test, TabKeyVisitsControlsInDesignOrder) {
  std::vector<const ControlDesign*> stops;
  // A negative tab order marks a control that the Tab key does not stop at. The rest are collected
  // by pointer and sorted by that number, since the table itself is in creation order.
  for (const ControlRow& row : Form1Controls()) {
    if (row.Design.TabOrder >= 0) stops.push_back(&row.Design);
  }
  std::sort(stops.begin(), stops.end(), [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });

  // A radio group is entered through its first item.
  const auto stopName = [](QWidget* widget) -> QString {
    // Maps a widget to the name of the stop it stands for. An ordinary control gives its own name;
    // the first radio item gives the name of its group; any other radio item gives an empty
    // string, which the loop below takes as "not a stop" and passes over.
    if (qobject_cast<QRadioButton*>(widget) == nullptr) return widget->objectName();
    QWidget* group = widget->parentWidget();
    return group->findChildren<QRadioButton*>().first() == widget ? group->objectName() : "";
  };
  QWidget* widget = Find(stops.front()->Name);
  for (std::size_t i = 1; i < stops.size(); ++i) {
    // The step comes before the test, so the walk moves on at least once from the stop it is at.
    // Widgets that refuse focus and radio items after the first are skipped, and what the walk
    // lands on must be the next stop of the sorted design.
    do {
      widget = widget->nextInFocusChain();
    } while (widget->focusPolicy() == Qt::NoFocus || stopName(widget).isEmpty());
    EXPECT_EQ(stopName(widget).toStdString(), stops[i]->Name) << "after " << stops[i - 1]->Name;
  }
}

// What a screen reader gets through Qt's accessibility interfaces: a frame named by the caption,
// every control with its role and a name, each label tied to its box both ways, the file
// commands' keys, and the two "Найти" told apart.
TEST_F(Form1Test, ScreenReaderFindsAFrameOfNamedControlsWithLabelsTiedToTheirBoxes) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), QString::fromUtf8("Тарвельд"));

  using Role = QAccessible::Role;
  // One expected row per control. The two pointers with null defaults say what a control lacks,
  // and the checks below turn null into an expectation of its own: no label relation, or an empty
  // shortcut.
  struct Control {
    const char* object;
    Role role;
    const char* name;
    const char* label = nullptr;  // the label tied to it
    const char* keys = nullptr;   // the shortcut of its press action
  };
  const Control controls[] = {
      {"Label1", Role::StaticText, "Ф.И.О."},
      {"Label2", Role::StaticText, "№ отдела"},
      {"Label3", Role::StaticText, "Дата начала работы:"},
      {"Label5", Role::StaticText, "Должность"},
      {"Label4", Role::StaticText, "/"},
      {"Label6", Role::StaticText, "/"},
      {"Edit1", Role::EditableText, "Ф.И.О.", "Label1"},
      {"Edit2", Role::EditableText, "№ отдела", "Label2"},
      {"Edit3", Role::EditableText, "Дата начала работы: день", "Label3"},
      {"Button1", Role::Button, "Добавить"},
      {"Memo1", Role::EditableText, "Результаты"},
      {"Button2", Role::Button, "Создать", nullptr, "Ctrl+N"},
      {"Button3", Role::Button, "Очистить Memo"},
      {"Button4", Role::Button, "Сохранить результаты", nullptr, "Ctrl+S"},
      {"Button5", Role::Button, "Открыть", nullptr, "Ctrl+O"},
      {"Button6", Role::Button, "Выполнить"},
      {"Button7", Role::Button, "Выход", nullptr, "Ctrl+Q"},
      {"Edit4", Role::EditableText, "Должность", "Label5"},
      {"CheckBox1", Role::CheckBox, "Линейный поиск:"},
      {"Edit5", Role::EditableText, "Поиск: день"},
      {"Button8", Role::Button, "Найти: линейный поиск"},
      {"RadioGroup1", Role::Grouping, "Сортировка"},
      {"Edit6", Role::EditableText, "Дата начала работы: месяц"},
      {"Edit7", Role::EditableText, "Дата начала работы: год"},
      {"CheckBox2", Role::CheckBox, "Двоичный поиск"},
      {"Button9", Role::Button, "Найти: двоичный поиск"},
      {"Edit8", Role::EditableText, "Поиск: месяц"},
      {"Edit9", Role::EditableText, "Поиск: год"},
  };
  // Collects the names met in the table for a comparison in the other direction: a row without a
  // control fails in the lookup, and a control without a row fails when the window's children are
  // compared with this set.
  std::set<std::string> inTable;
  for (const Control& c : controls) {
    SCOPED_TRACE(c.object);
    inTable.insert(c.object);
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Find(c.object));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->role(), c.role);
    EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(c.name));
    EXPECT_EQ(control->parent(), window);

    std::vector<QAccessibleInterface*> labels;
    // Follows the relation from the box to its label. The expected list is empty for a control
    // without a label in the table, so an unplanned tie fails just as an absent one does.
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
      labels.push_back(label);
    }
    std::vector<QAccessibleInterface*> expected;
    if (c.label != nullptr) {
      QAccessibleInterface* label = QAccessible::queryAccessibleInterface(Find(c.label));
      expected.push_back(label);
      std::vector<QAccessibleInterface*> labelled;
      // The same tie read from the label's side: it must lead back to this one control and to no
      // other.
      for (const auto& [box, relation] : label->relations(QAccessible::Labelled)) {
        labelled.push_back(box);
      }
      EXPECT_EQ(labelled, std::vector<QAccessibleInterface*>{control});
    }
    EXPECT_EQ(labels, expected);

    if (c.role == Role::Button) {
      const QStringList keys = control->actionInterface()->keyBindingsForAction(
          QAccessibleActionInterface::pressAction());
      // A button without a shortcut is expected to report one empty string, not an empty list,
      // which is why null in the table turns into "".
      EXPECT_EQ(keys, QStringList{c.keys != nullptr ? c.keys : ""});
    }
  }
  // No control is left out of the table.
  std::set<std::string> children;
  for (int i = 0; i < window->childCount(); ++i) {
    children.insert(window->child(i)->object()->objectName().toStdString());
  }
  EXPECT_EQ(children, inTable);

  QStringList items;
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(Find("RadioGroup1"));
  for (int i = 0; i < group->childCount(); ++i) {
    EXPECT_EQ(group->child(i)->role(), Role::RadioButton);
    items.append(group->child(i)->text(QAccessible::Name));
  }
  EXPECT_EQ(items, QStringList({QString::fromUtf8("Метод прямого выбора"), "QuickSort"}));

  // With both searches on, the two overlapping "Найти" show at once; no two shown controls that
  // a user acts on share a name.
  Click("CheckBox1");
  Click("CheckBox2");
  QStringList shown;
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* child = window->child(i);
    // Hidden controls are passed over, since a user cannot act on them. Static text is left out
    // because a label has the same name as the box it is tied to, such as "Ф.И.О.", and the two
    // "/" labels share theirs.
    if (!child->state().invisible && child->role() != Role::StaticText) {
      shown.append(child->text(QAccessible::Name));
    }
  }
  // These two checks come first so that the uniqueness check means something: it would pass just
  // as well if the search buttons had not been shown. The set then drops repeats, so the sizes
  // agree when no name occurs twice.
  EXPECT_TRUE(shown.contains(QString::fromUtf8("Найти: линейный поиск")));
  EXPECT_TRUE(shown.contains(QString::fromUtf8("Найти: двоичный поиск")));
  EXPECT_EQ(shown.size(), QSet<QString>(shown.begin(), shown.end()).size())
      << shown.join(", ").toStdString();
}

// The listing to a screen reader: a described multi-line text that reads line by line.
TEST_F(Form1Test, ScreenReaderReadsTheListingLineByLine) {
  Form1->Memo1->Lines->Add(Ansi("--------- Все сведения ---------"));
  Form1->Memo1->Lines->Add(Ansi("Ёлкин  № отдела:1"));
  // The accessible text is read straight from the widget, so lines that the memo may still hold
  // back have to be drawn first.
  DrawHeldLines();
  QAccessibleInterface* listing = QAccessible::queryAccessibleInterface(Find("Memo1"));
  ASSERT_NE(listing, nullptr);
  EXPECT_TRUE(listing->state().multiLine);
  EXPECT_FALSE(listing->text(QAccessible::Description).isEmpty());
  QAccessibleTextInterface* text = listing->textInterface();
  ASSERT_NE(text, nullptr);
  QStringList lines;
  // Walks the text a line at a time. The heading has 32 characters, so its line runs from 0 to 32
  // and the next offset is 33, just past the line break. The second argument of max makes the walk
  // move on even if the call reports no usable end.
  for (int offset = 0; offset < text->characterCount();) {
    int start = 0;
    int end = 0;
    const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    lines.append(line);
    offset = std::max(end + 1, offset + 1);
  }
  EXPECT_EQ(lines, QStringList({QString::fromUtf8("--------- Все сведения ---------"),
                                QString::fromUtf8("Ёлкин  № отдела:1")}));
}

TEST_F(Form1Test, StartsWithEmptyBoxesAndListingAndNothingChosen) {
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"}) {
    EXPECT_EQ(BoxText(name), "") << name;
  }
  // These two boxes start out with their own names as text. A search run without filling them in
  // therefore meets a key that is not a number, a case the linear search test uses.
  EXPECT_EQ(BoxText("Edit8"), "Edit8");
  EXPECT_EQ(BoxText("Edit9"), "Edit9");
  EXPECT_TRUE(MainWindowListing().empty());
  // An index of -1 means that no radio item is chosen, and the run command then does nothing.
  EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), -1);
  EXPECT_FALSE(Find<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("CheckBox2")->isChecked());
  for (const char* name : {"Edit5", "Button8", "Button9"}) EXPECT_TRUE(Find(name)->isHidden());
  EXPECT_TRUE(DataFileName.empty());
}

TEST_F(Form1Test, CyrillicTextCrossesTheEditBoxBothWays) {
  Type("Edit1", "Ёжиков Щ.");
  EXPECT_EQ(Form1->Edit1->GetText(), Ansi("Ёжиков Щ."));
  Form1->Edit4->SetText(Ansi("бухгалтер №1"));
  EXPECT_EQ(BoxText("Edit4"), QString::fromUtf8("бухгалтер №1"));
  Type("Edit4", "中");
  EXPECT_EQ(BoxText("Edit4"), QString::fromUtf8("бухгалтер №1"));
}

TEST_F(Form1Test, CreateAddThreeThenOpenListsTheSameRecordsAgain) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  AddRecord({"Петрова", "12.5", "10", "11", "1999", "бухгалтер"});
  // A record of edge values that must still be accepted: empty name and position, a negative
  // department, day 0 and year -5. It has to come back from the file listed as "0.1.-5".
  AddRecord({"", "-4", "0", "1", "-5", ""});
  OpenDataFile(fileName);

  const std::string records[] = {
      ListedLine("Иванов", "1", "2.3.2004", "инженер"),
      ListedLine("Петрова", "12.5", "10.11.1999", "бухгалтер"),
      ListedLine("", "-4", "0.1.-5", ""),
  };
  // The three record lines are expected twice: once as each add lists its record, and again under
  // the heading when the file is opened. Opening adds below the earlier lines and does not clear
  // them.
  const std::vector<std::string> expected = {
      "Создали новый файл: " + fileName,  records[0], records[1], records[2],
      "--------- Все сведения ---------", records[0], records[1], records[2]};
  EXPECT_EQ(MainWindowListing(), expected);
  EXPECT_EQ(dialogs_.fileDialogTitles,
            (std::vector<std::string>{"Создать новый файл", "Открыть файл"}));
  EXPECT_TRUE(dialogs_.messages.empty());

  // Byte for byte but for what lies behind each text's terminator: the record buffer is reused.
  const std::vector<EmployeeRecord> expectedRecords = {
      MakeRecord("Иванов", 1, 2, 3, 2004, "инженер"),
      MakeRecord("Петрова", 12.5, 10, 11, 1999, "бухгалтер"), MakeRecord("", -4, 0, 1, -5, "")};
  const RecordArray onDisk = LoadAllRecords(fileName);
  // Three records of 112 bytes make 336, which shows that the file has no header, separator or
  // trailer between or around them.
  ASSERT_EQ(ReadBytes(fileName).size(), 3 * sizeof(EmployeeRecord));
  ASSERT_EQ(onDisk.size(), expectedRecords.size());
  for (std::size_t i = 0; i < onDisk.size(); ++i) {
    // Names and positions are compared as text up to the terminator, because bytes behind it may
    // be left from the record before: "Петрова" is longer than the empty name that follows it.
    EXPECT_EQ(FullNameText(onDisk[i]), FullNameText(expectedRecords[i]));
    EXPECT_EQ(PositionText(onDisk[i]), PositionText(expectedRecords[i]));
    // One comparison covers four fields that lie side by side: 8 bytes of department as a double,
    // then day, month and year with 4 bytes each, 20 in all.
    EXPECT_EQ(std::memcmp(&onDisk[i].Department, &expectedRecords[i].Department, 20), 0)
        << "department, day, month or year";
  }
}

TEST_F(Form1Test, AddEmptiesNameDepartmentDayAndTitleButKeepsMonthAndYear) {
  CreateDataFile(folder_.File("staff.dat"));
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  // The four boxes emptied here and the two kept below are the six that TypeRecord fills. An add
  // that fails behaves differently and keeps all of them, as later tests check.
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"}) EXPECT_EQ(BoxText(name), "");
  EXPECT_EQ(BoxText("Edit6"), "3");
  EXPECT_EQ(BoxText("Edit7"), "2004");
}

TEST_F(Form1Test, CreateOnExistingFileEmptiesIt) {
  const std::string fileName = folder_.File("staff.dat");
  // The file starts with one whole record, so that an empty result shows that creating truncates
  // it and does not add to it.
  WriteBytes(fileName, FileImage({DatedRecord(1, 1, 2000)}));
  CreateDataFile(fileName);
  EXPECT_EQ(ReadBytes(fileName), "");
  EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"Создали новый файл: " + fileName});
}

TEST_F(Form1Test, OpenListsOnlyWholeRecordsBelowWhatIsThere) {
  const std::string fileName = folder_.File("torn.dat");
  // One record of 112 bytes plus 8 stray ones gives 120, which holds one whole record. The tail
  // must be neither listed nor reported as an error.
  WriteBytes(fileName, FileImage({MakeRecord("Сидоров", 7, 1, 2, 2003, "техник")}) + "12345678");
  Form1->Memo1->Lines->Add("earlier");
  OpenDataFile(fileName);
  EXPECT_EQ(MainWindowListing(),
            (std::vector<std::string>{"earlier", "--------- Все сведения ---------",
                                      ListedLine("Сидоров", "7", "1.2.2003", "техник")}));
  EXPECT_EQ(DataFileName, fileName);
}

// A command that lists lines brings the listing's end into view with the caret there, as a box
// that appends lines at its end does: the listing has no scroll bars to tell that more lies below.
// A command that lists nothing leaves the view and the caret where the user put them.
TEST_F(Form1Test, ACommandThatListsLinesShowsTheListingsEndWithTheCaretThere) {
  auto* listing = Find<QPlainTextEdit>("Memo1");
  // Tells whether the caret at a given text position would lie entirely inside the visible part of
  // the listing. It works on a cursor of its own, so the user's caret does not move.
  const auto inView = [listing](int position) {
    QTextCursor cursor(listing->document());
    cursor.setPosition(position);
    return listing->viewport()->rect().contains(listing->cursorRect(cursor));
  };
  // The document counts the closing paragraph mark as a character, so the last position a caret
  // can take is one less than the count; in an empty listing that is 0.
  const auto end = [listing] { return listing->document()->characterCount() - 1; };
  std::vector<EmployeeRecord> records;
  // All 40 share the date 5.6.2001, so the linear search below lists every one of them and makes
  // the listing longer still.
  for (int i = 0; i < 40; ++i) records.push_back(MakeRecord("Сотрудник", i, 5, 6, 2001, "x"));
  const std::string fileName = folder_.WriteFile("staff.dat", FileImage(records));
  struct Case {
    const char* command;
    std::function<void()> run;
    bool lists;
  };
  // The cases build on one another in one window: the open gives the listing its length and the
  // file to search, and the create comes after the search because it switches to an empty file.
  // They cannot be reordered freely.
  const Case cases[] = {
      {"open a file of 40 records", [&] { OpenDataFile(fileName); }, true},
      {"add",
       [&] {
         AddRecord({"Новиков", "2", "1", "2", "2020", "техник"});
       },
       true},
      {"linear search",
       [&] {
         Click("CheckBox1");
         SetSearchKey("5", "6", "2001");
         Click("Button8");
       },
       true},
      {"create", [&] { CreateDataFile(folder_.File("new.dat")); }, true},
      {"save results, which lists nothing",
       [&] {
         AnswerFileDialog(folder_.File("saved.txt"));
         Click("Button4");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The user goes back to the top of the listing.
    QTest::keyClick(listing, Qt::Key_Home, Qt::ControlModifier);
    c.run();
    // If the first and the last position fitted the view together, the checks below could not tell
    // scrolling from standing still, so the test stops here instead of passing for nothing.
    ASSERT_FALSE(inView(0) && inView(end())) << "the listing fits its view: nothing to scroll";
    EXPECT_EQ(inView(end()), c.lists);
    EXPECT_EQ(listing->textCursor().atEnd(), c.lists);
    // With the start and the end never in view together, a command either moves the view to the
    // end or leaves it at the top where Ctrl+Home put it.
    EXPECT_EQ(inView(0), !c.lists);
  }
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form1Test, CancelledDialogsChangeNothing) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  // The listing is not empty at this point, as creating the file wrote a line; a cancelled command
  // that cleared it would be noticed.
  const std::vector<std::string> before = MainWindowListing();
  for (const char* button : {"Button2", "Button5", "Button4"}) {
    SCOPED_TRACE(button);
    AnswerFileDialog(std::nullopt);
    Click(button);
    EXPECT_EQ(DataFileName, fileName);
    EXPECT_EQ(MainWindowListing(), before);
  }
  // The one entry is staff.dat, so neither the cancelled create nor the cancelled save left a file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form1Test, ClearEmptiesTheListingOnly) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  Click("Button3");
  EXPECT_TRUE(MainWindowListing().empty());
  // One whole record, 112 bytes, is still on disk: clearing touches the listing and not the data
  // file.
  EXPECT_EQ(ReadBytes(fileName).size(), 112u);
}

TEST_F(Form1Test, SaveResultsWritesTheListingAsWindows1251WithCrLf) {
  const std::string fileName = folder_.File("staff.dat");
  const std::string results = folder_.File("results.txt");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  QPlainTextEdit* memo = Find<QPlainTextEdit>("Memo1");
  // The caret goes to the end before Return, so the typed note becomes a line of its own after the
  // record. It shows that the save takes what the user has edited in and not just what commands
  // listed.
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  TypeText(memo, QString::fromUtf8("примечание"));

  // Longer leftovers would show up behind the new text if the save wrote over the file without
  // cutting it.
  WriteBytes(results, "old contents that must go");
  AnswerFileDialog(results);
  Click("Button4");
  EXPECT_EQ(dialogs_.fileDialogTitles.back(), "Сохранить файл результатов");
  // Each line is followed by CR LF, the last one included. The expected text is put together in
  // UTF-8 and converted as a whole.
  EXPECT_EQ(ReadBytes(results),
            Utf8ToCp1251("Создали новый файл: " + fileName + "\r\n" +
                         ListedLine("Иванов", "1", "2.3.2004", "инженер") + "\r\nпримечание\r\n"));

  Click("Button3");
  AnswerFileDialog(results);
  Click("Button4");
  // An empty listing gives a file of zero bytes, not a single line end, and replaces the results
  // saved before.
  EXPECT_EQ(ReadBytes(results), "");
}

// The save dialog's second filter saves the same text as UTF-8 with LF line ends: Cyrillic, "Ё",
// "№" and a line typed into the listing read back as the listing shows them. The user picks it
// in the real dialog, which opens on it the next time; the first filter stays Windows-1251.
TEST_F(Form1Test, SaveResultsInTheUtf8FilterWritesTheListingAsUtf8WithLineFeeds) {
  CreateDataFile(folder_.File("staff.dat"));
  AddRecord({"Ёлкин Пётр", "1", "2", "3", "2004", "инженер №1"});
  QPlainTextEdit* memo = Find<QPlainTextEdit>("Memo1");
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  TypeText(memo, QString::fromUtf8("примечание: Ёжиков, пропуск №7"));
  std::string listing;
  // The expected file is built from the listing itself with LF after each line, and the check
  // below makes sure that it really holds the characters the two encodings treat differently.
  for (const std::string& line : MainWindowListing()) listing += line + "\n";
  ASSERT_NE(listing.find("Ёлкин Пётр  № отдела:1"), std::string::npos) << listing;

  // The dialog opens on the first filter: Windows-1251 with CR LF.
  std::string crlf;
  for (const std::string& line : MainWindowListing()) crlf += line + "\r\n";
  AnswerFileDialog(folder_.File("cp1251.txt"));
  Click("Button4");
  EXPECT_EQ(ReadBytes(folder_.File("cp1251.txt")), Utf8ToCp1251(crlf));

  dialogs_.UseRealFileDialogs();
  // The dialog starts in the folder of this name, so the bare name typed later lands in the test's
  // folder. The placeholder file itself is not created.
  Form1->SaveDialog1->FileName = folder_.File("placeholder");
  QString firstFilter;
  // Must be set up before the click, which blocks in the dialog's own event loop. The second
  // function looks for the dialog and gives null until it is the active modal window; the first
  // then handles it.
  const ModalAnswer answer(
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(types, nullptr);
        ASSERT_NE(name, nullptr);
        firstFilter = types->currentText();
        // One step down in the list of file types moves from the first filter to the second. It is
        // done before the name is confirmed, because Return in the name box closes the dialog.
        QTest::keyClick(types, Qt::Key_Down);
        name->setText(QString::fromUtf8("результаты"));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  Click("Button4");
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(firstFilter, QString::fromUtf8("Текстовый файл (*.txt)"));
  // The index counts from 1, so 2 is the second filter. It is kept on the dialog object, which is
  // how the next save comes to offer the same filter.
  EXPECT_EQ(Form1->SaveDialog1->FilterIndex, 2);
  // The name was typed without an extension, and the file is found as "результаты.txt", so the
  // filter's extension was added.
  EXPECT_EQ(ReadBytes(folder_.File("результаты.txt")), listing);

  // The next time it offers the UTF-8 filter, and replaces the file without asking.
  Form1->Memo1->Lines->Add(Ansi("ещё строка"));
  QString offered;
  bool asked = false;
  const ModalAnswer again(
      [&](QWidget* modal) {
        offered = modal->findChild<QComboBox*>("fileTypeCombo")->currentText();
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        name->setText(QString::fromUtf8("результаты"));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  // Stands ready for a box asking whether to overwrite. If one came up, this would answer it and
  // set the flag, and the test would fail at the check below instead of waiting in the box.
  const ModalAnswer question(
      [&](QWidget* box) {
        asked = true;
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
      },
      [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
  Click("Button4");
  ASSERT_TRUE(again.Answered());
  EXPECT_EQ(offered, QString::fromUtf8("Текстовый файл UTF-8 (*.txt)"));
  EXPECT_FALSE(asked);
  EXPECT_EQ(ReadBytes(folder_.File("результаты.txt")), listing + "ещё строка\n");
}

TEST_F(Form1Test, CreateOrOpenThatFailsShowsItsMessageAndKeepsTheChosenName) {
  struct Case {
    const char* button;
    std::string fileName;
    const char* message;
  };
  // Three ways to fail: creating inside a folder that does not exist, opening a file that does not
  // exist, and opening a folder as if it were a file. The last two must give the same message.
  const Case cases[] = {
      {"Button2", folder_.File("missing/staff.dat"), "Ошибка создания ФАЙЛА!"},
      {"Button5", folder_.File("missing.dat"), "Ошибка открытия ФАЙЛА!"},
      {"Button5", folder_.Path().string(), "Ошибка открытия ФАЙЛА!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    dialogs_.messages.clear();
    AnswerFileDialog(c.fileName);
    Click(c.button);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Message);
    EXPECT_EQ(dialogs_.messages[0].text, c.message);
    // The chosen name is kept even though the command failed, so a later command will use that
    // name and not the file open before.
    EXPECT_EQ(DataFileName, c.fileName);
    EXPECT_TRUE(MainWindowListing().empty());
  }
  // A failed open must not bring the file into being, which could happen if it were opened for
  // writing.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("missing.dat")));
}

// --- files dropped on the window ---

TEST_F(Form1Test, OneDroppedFileIsListedAsOpenListsItWhereverItLands) {
  const std::string fileName =
      folder_.WriteFile("staff.dat", FileImage({MakeRecord("Сидоров", 7, 1, 2, 2003, "техник")}));
  const std::vector<std::string> listing = {"earlier", "--------- Все сведения ---------",
                                            ListedLine("Сидоров", "7", "1.2.2003", "техник")};
  // The cast gives the null entry the same type as the names, which the braced list needs for its
  // element type to be deduced. Null stands for the bare window between the controls.
  for (const char* control :
       {"Memo1", "Edit1", "Button1", "Label3", "RadioGroup1", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(control == nullptr ? "the window" : control);
    // Each place starts from the same listing and no data file, so a matching name and listing
    // afterwards can come from this drop alone.
    Click("Button3");
    Form1->Memo1->Lines->Add("earlier");
    DataFileName.clear();
    // Taken as a copy: the file manager must not delete the file.
    EXPECT_EQ(DropFiles(control, {fileName}), Qt::CopyAction);
    EXPECT_EQ(DataFileName, fileName);
    EXPECT_EQ(MainWindowListing(), listing);
    EXPECT_EQ(BoxText("Edit1"), "") << "a text box took the file's name as text";
  }
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
  // A drop names its file itself, so no file dialog may have been opened.
  EXPECT_TRUE(dialogs_.fileDialogTitles.empty());
}

TEST_F(Form1Test, DroppedFileKeepsItsNameByteForByteAndFailsAsOpenFails) {
  struct Case {
    const char* what;
    std::string fileName;
    std::vector<std::string> listing;
    std::vector<std::string> messages;
  };
  const std::string heading = "--------- Все сведения ---------";
  // The first two files are empty, so success shows as the bare heading with no records. For the
  // last two the listing stays empty and the message is the same one the open command gives.
  const Case cases[] = {
      {"a Cyrillic name with a space",
       folder_.WriteFile("Сотрудники отдела.dat", ""),
       {heading},
       {}},
      {"a name that is not UTF-8", folder_.WriteFile("staff\xff.dat", ""), {heading}, {}},
      {"a missing file", folder_.File("missing.dat"), {}, {"Ошибка открытия ФАЙЛА!"}},
      {"a folder", folder_.Path().string(), {}, {"Ошибка открытия ФАЙЛА!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Click("Button3");
    dialogs_.messages.clear();
    EXPECT_EQ(DropFiles("Memo1", {c.fileName}), Qt::CopyAction);
    // The comparison is of bytes, so the name holding the byte 0xFF must come out of the URL
    // exactly as it went in.
    EXPECT_EQ(DataFileName, c.fileName);
    EXPECT_EQ(MainWindowListing(), c.listing);
    std::vector<std::string> messages;
    for (const auto& message : dialogs_.messages) messages.push_back(message.text);
    EXPECT_EQ(messages, c.messages);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.File("missing.dat")));
}

TEST_F(Form1Test, SeveralDroppedFilesOpenNoneAndSaySo) {
  const std::string first = folder_.WriteFile("first.dat", FileImage({DatedRecord(1, 2, 2003)}));
  const std::string second = folder_.WriteFile("second.dat", FileImage({DatedRecord(4, 5, 2006)}));
  // The first of the dropped files is already the data file, with one line in the listing. Opening
  // either file would add its heading and record, and opening the second would also change the
  // name.
  DataFileName = first;
  Form1->Memo1->Lines->Add("earlier");
  // The drop is still answered as a copy although nothing is opened: the refusal is shown in a
  // message and not through the drop's result.
  EXPECT_EQ(DropFiles("Memo1", {first, second}), Qt::CopyAction);
  EXPECT_EQ(DataFileName, first);
  EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"earlier"});
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Message);
  EXPECT_EQ(dialogs_.messages[0].text,
            "Перетащите в окно один файл данных: из нескольких файлов не открыт ни один.");
}

// Also a file:// address naming another host: the file of that name here is another file.
TEST_F(Form1Test, DroppedTextGoesIntoTheListingAsTypedTextDoes) {
  struct Case {
    const char* what;
    QList<QUrl> urls;
    std::string text;
    std::vector<std::string> listing;
  };
  // A real data file exists under the local path. If the host in the address below were ignored,
  // this file would be opened and its record listed, so the case could not pass by accident.
  const std::string here =
      folder_.WriteFile("staff.dat", FileImage({MakeRecord("Сидоров", 7, 1, 2, 2003, "техник")}));
  const std::string elsewhere = "file://fileserver" + here;
  // In the second case both characters that Windows-1251 cannot hold fall out, and the spaces on
  // either side of the first remain, hence two spaces in "Строка  текста".
  const Case cases[] = {
      {"plain text", {}, "Новая строка", {"Новая строка"}},
      {"text with characters Windows-1251 lacks", {}, "Строка 😀 текста\u4e2d", {"Строка  текста"}},
      {"a web address",
       {QUrl("https://example.org/staff.dat")},
       "https://example.org/staff.dat",
       {"https://example.org/staff.dat"}},
      {"a file on another host", {QUrl(QString::fromStdString(elsewhere))}, elsewhere, {elsewhere}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Click("Button3");
    QMimeData data;
    if (!c.urls.isEmpty()) data.setUrls(c.urls);
    data.setText(QString::fromStdString(c.text));
    // Any accepted action will do here: unlike a file drop, a text drop is left to the usual
    // handling of the listing, so the test does not insist on a copy.
    EXPECT_NE(DropOn("Memo1", data), Qt::IgnoreAction);
    EXPECT_EQ(MainWindowListing(), c.listing);
  }
  EXPECT_TRUE(DataFileName.empty());
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
}

TEST_F(Form1Test, AddWithoutDataFileSaysSoAndKeepsTheBoxes) {
  // All the values are good, so the absent data file is the one reason for the refusal.
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  EXPECT_NE(dialogs_.LastError().find("Файл данных ещё не выбран"), std::string::npos)
      << dialogs_.LastError();
  EXPECT_TRUE(MainWindowListing().empty());
  EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8("Иванов"));
  EXPECT_EQ(BoxText("Edit4"), QString::fromUtf8("инженер"));
}

TEST_F(Form1Test, AddOfARefusedRecordListsAndWritesNothing) {
  struct Case {
    TypedRecord record;
    const char* errorText;
  };
  // The name field has 56 bytes and the terminator needs one, so 55 letters fit and 56 do not. The
  // error is expected to name the field, while the other cases quote the text that was refused.
  const std::string longName(56, 'N');
  const Case cases[] = {
      {{"Иванов", "один", "2", "3", "2004", "инженер"}, "\"один\""},
      {{"Иванов", "1", "", "3", "2004", "инженер"}, "\"\""},
      {{"Иванов", "1", "2", "3", "1e12", "инженер"}, "\"1e12\""},
      {{"Иванов", "1,5", "2", "3", "2004", "инженер"}, "\"1,5\""},
      {{longName.c_str(), "1", "2", "3", "2004", "инженер"}, "Ф.И.О."},
  };
  const std::string fileName = folder_.File("new.dat");
  // The name is set directly, without creating the file, so the test also sees what an add does to
  // a file that is not there yet.
  DataFileName = fileName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorText);
    dialogs_.messages.clear();
    AddRecord(c.record);
    EXPECT_NE(dialogs_.LastError().find(c.errorText), std::string::npos) << dialogs_.LastError();
    EXPECT_TRUE(MainWindowListing().empty());
    // The boxes keep their text after a refusal, so the user can correct one value without typing
    // the record again.
    EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8(c.record.name));
    EXPECT_EQ(BoxText("Edit2"), QString::fromUtf8(c.record.department));
    EXPECT_EQ(ReadBytes(fileName), "");  // created by the add, and left empty
  }
}

TEST_F(Form1Test, AddWhoseWriteFailsReportsItAndLeavesFileAndListingAsBefore) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  const std::vector<std::string> before = MainWindowListing();

  {
    // The file holds 112 bytes and a second record would need 224, so a limit of 172 lets at most
    // 60 bytes of it through. This produces a write that stops halfway and not one that fails from
    // the start. The limit ends with the block, before the file is read back.
    FileSizeLimit limit(112 + 60);
    AddRecord({"Петрова", "2", "10", "11", "1999", "бухгалтер"});
  }

  EXPECT_NE(dialogs_.LastError().find("Ошибка записи в файл"), std::string::npos)
      << dialogs_.LastError();
  EXPECT_EQ(MainWindowListing(), before);
  // Whatever part of the second record reached the file has been taken back, and the first record
  // is untouched.
  EXPECT_EQ(ReadBytes(fileName), FileImage({MakeRecord("Иванов", 1, 2, 3, 2004, "инженер")}));
  EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8("Петрова"));
}

TEST_F(Form1Test, SaveResultsThatCannotWriteShowsAnErrorAndKeepsTheListing) {
  Form1->Memo1->Lines->Add("line");
  // The targets are an existing folder, which cannot be written as a file, and a file in a folder
  // that does not exist.
  for (const std::string& target : {folder_.Path().string(), folder_.File("missing/r.txt")}) {
    SCOPED_TRACE(target);
    AnswerFileDialog(target);
    Click("Button4");
    EXPECT_NE(dialogs_.LastError().find("Не удалось сохранить файл"), std::string::npos)
        << dialogs_.LastError();
    EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"line"});
  }
  // The folder is still empty, so a failed save leaves no partial or temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 0);
}

TEST_F(Form1Test, DataFileRemovedSinceItWasOpenedIsReportedByEveryReader) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  // Removed behind the program's back: the window still holds the name, and each command has to
  // find out for itself that the file is gone.
  std::filesystem::remove(fileName);
  Click("Button3");
  Form1->RadioGroup1->SetItemIndex(1);
  // The search button is hidden until this box is checked, so the click would otherwise have
  // nothing to act on.
  Find<QCheckBox>("CheckBox1")->setChecked(true);
  for (const char* button : {"Button6", "Button8"}) {
    SCOPED_TRACE(button);
    dialogs_.messages.clear();
    Click(button);
    EXPECT_NE(dialogs_.LastError().find("не найден"), std::string::npos) << dialogs_.LastError();
    // The file is looked at before anything is listed or parsed: the search boxes hold no valid
    // date here, yet the error is about the file, and not even the search heading appears.
    EXPECT_TRUE(MainWindowListing().empty());
  }
}

TEST_F(Form1Test, ExitSaysGoodbyeAndClosesTheWindowWhileTheCloseBoxClosesItSilently) {
  struct Case {
    const char* way;
    std::function<void()> close;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"Выход", [&] { Click("Button7"); }, {"Доброго дня!!!"}},
      {"close box", [&] { window_->close(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // The case before has closed the window, so it is shown again. Closing hides the window
    // without destroying it, which is what makes this possible.
    window_->show();
    dialogs_.messages.clear();
    c.close();
    std::vector<std::string> shown;
    for (const DialogAnswers::Message& message : dialogs_.messages) shown.push_back(message.text);
    EXPECT_EQ(shown, c.messages);
    EXPECT_FALSE(window_->isVisible());
  }
}

// Ctrl+N, Ctrl+O, Ctrl+S and Ctrl+Q do what a click on their buttons does, whether the focus is in
// a box or in the listing, and the buttons' tooltips show them.
TEST_F(Form1Test, ShortcutKeysActAsTheirButtonsWhereverTheFocusIs) {
  const std::string data =
      folder_.WriteFile("staff.dat", FileImage({MakeRecord("Иванов", 1, 2, 3, 2004, "инженер")}));
  const std::string results = folder_.File("results.txt");
  struct Case {
    const char* button;
    Qt::Key key;
    const char* keys;
    // What the dialog is given, or nothing for the exit command, which opens no file dialog and
    // leaves the entry unused.
    std::optional<std::string> answer;  // to the file dialog
  };
  const Case cases[] = {
      {"Button2", Qt::Key_N, "Ctrl+N", folder_.File("new.dat")},
      {"Button5", Qt::Key_O, "Ctrl+O", data},
      {"Button4", Qt::Key_S, "Ctrl+S", results},
      {"Button7", Qt::Key_Q, "Ctrl+Q", std::nullopt},
  };
  // All a command leaves behind that these buttons touch.
  struct Outcome {
    std::vector<std::string> dialogTitles;
    std::vector<std::string> messages;
    std::vector<std::string> listing;
    FilePath dataFile;
    std::string results;
    bool shown;
    bool operator==(const Outcome&) const = default;
  };
  // Puts the window into the same known state, performs the action and collects what it left.
  // Running the click and the key press through one function makes the two outcomes comparable as
  // wholes.
  const auto run = [&](const Case& c, const std::function<void()>& act) {
    EXPECT_TRUE(ShowActive());
    DataFileName.clear();
    Form1->Memo1->Clear();
    Form1->Memo1->Lines->Add(Ansi("строка до команды"));
    // A save from an earlier run would otherwise still be there and be taken for the work of this
    // one. The file made by the create command may stay, since creating it again gives the same
    // outcome.
    std::filesystem::remove(results);
    dialogs_.fileDialogTitles.clear();
    dialogs_.messages.clear();
    // Assigning replaces the queue, which also drops an answer that the run before did not use.
    dialogs_.fileAnswers = {c.answer};
    act();
    Outcome outcome{dialogs_.fileDialogTitles,
                    {},
                    MainWindowListing(),
                    DataFileName,
                    std::filesystem::exists(results) ? ReadBytes(results) : "",
                    window_->isVisible()};
    for (const DialogAnswers::Message& message : dialogs_.messages) {
      outcome.messages.push_back(message.text);
    }
    return outcome;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Find(c.button)->toolTip(),
              Find<QAbstractButton>(c.button)->text() + " (" + c.keys + ")");
    const Outcome clicked = run(c, [&] { Click(c.button); });
    // The click did its command.
    EXPECT_FALSE(clicked.dialogTitles.empty() && clicked.messages.empty());
    // Both a line box and the listing are tried, since either could take a Ctrl key for its own
    // editing before the shortcut sees it.
    for (const char* focus : {"Edit1", "Memo1"}) {
      SCOPED_TRACE(focus);
      const Outcome pressed = run(c, [&] { PressCtrl(focus, c.key); });
      EXPECT_TRUE(pressed == clicked)
          << testing::PrintToString(pressed.dialogTitles)
          << testing::PrintToString(pressed.messages) << testing::PrintToString(pressed.listing)
          << " shown " << pressed.shown;
    }
  }
}

TEST_F(Form1Test, RealCreateDialogGivesATypedNameTheDataExtension) {
  dialogs_.UseRealFileDialogs();
  Form1->OpenDialog1->FileName = folder_.File("placeholder");
  const ModalAnswer answer(
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Создать новый файл"));
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromUtf8("сотрудники"));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  // A dialog that wants an existing file refuses the new name with a box of its own and stays
  // open; both are closed here, so that the test fails at once instead of hanging.
  const ModalAnswer refusal(
      [](QWidget* box) {
        ADD_FAILURE() << "the create dialog refused a new name: "
                      << qobject_cast<QMessageBox*>(box)->text().toStdString();
        QWidget* fileDialog =
            box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr;
        box->close();
        // Closing is put off to the next turn of the event loop, so that the box's own call has
        // returned to the file dialog before that dialog is closed as well.
        if (fileDialog != nullptr) QTimer::singleShot(0, fileDialog, &QWidget::close);
      },
      [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
  Click("Button2");

  ASSERT_TRUE(answer.Answered());
  // The typed name had no extension, so ".dat" must have been added; the listing must show the
  // name that was really used.
  const std::string expected = folder_.File("сотрудники.dat");
  EXPECT_EQ(DataFileName, expected);
  EXPECT_TRUE(std::filesystem::exists(expected));
  EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"Создали новый файл: " + expected});
}

// The names the real file dialog lists in its folder once it has read them, or what it lists
// after ten seconds.
QStringList ListedInFileDialog(QWidget* dialog, const QStringList& awaited) {
  auto* view = dialog->findChild<QAbstractItemView*>("listView");
  EXPECT_NE(view, nullptr);
  QStringList listed;
  if (view == nullptr) return listed;
  // Whether all came in time shows in what the caller finds listed.
  static_cast<void>(QTest::qWaitFor([&] {
    // Emptied on each try, as the dialog reads its folder in the background and the rows can
    // change between two looks.
    listed.clear();
    const QModelIndex folder = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(folder); ++row) {
      listed.append(view->model()->index(row, 0, folder).data().toString());
    }
    // Sorting makes the result independent of the view's order. The wait asks only for the awaited
    // names; any extra ones stay in the list that is returned, so the caller's exact comparison
    // still catches a filter that lets too much through.
    listed.sort();
    return std::all_of(awaited.begin(), awaited.end(),
                       [&](const QString& name) { return listed.contains(name); });
  }));
  return listed;
}

// The open dialog lists only data files under its first filter and every file under its second,
// those without an extension among them; one of those, chosen in the list, opens by its own name.
TEST_F(Form1Test, RealOpenDialogListsDataFilesOrAllAndOpensAFileWithoutAnExtension) {
  const std::string bare =
      folder_.WriteFile("staff", FileImage({MakeRecord("Сидоров", 7, 1, 2, 2003, "техник")}));
  // Empty on purpose: if the dialog added the extension to "staff", this file would be opened
  // instead and no record would be listed.
  folder_.WriteFile("staff.dat", "");
  folder_.WriteFile("notes.txt", "");
  dialogs_.UseRealFileDialogs();
  Form1->OpenDialog1->FileName = folder_.File("placeholder");
  QStringList dataFiles;
  QStringList allFiles;
  const ModalAnswer answer(
      [&](QWidget* modal) {
        dataFiles = ListedInFileDialog(modal, {"staff.dat"});
        QTest::keyClick(modal->findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
        allFiles = ListedInFileDialog(modal, {"notes.txt", "staff", "staff.dat"});
        auto* view = modal->findChild<QAbstractItemView*>("listView");
        // Picks the entry in the list, as a user would with the mouse, and confirms it with
        // Return. The rows are read after the filter was changed, because "staff" has no extension
        // and does not show under the first filter.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
          const QModelIndex item = view->model()->index(row, 0, view->rootIndex());
          if (item.data().toString() == "staff") view->setCurrentIndex(item);
        }
        QTest::keyClick(modal->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  Click("Button5");
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(dataFiles, QStringList{"staff.dat"});
  EXPECT_EQ(allFiles, (QStringList{"notes.txt", "staff", "staff.dat"}));
  EXPECT_EQ(DataFileName, bare);
  EXPECT_EQ(MainWindowListing(),
            (std::vector<std::string>{"--------- Все сведения ---------",
                                      ListedLine("Сидоров", "7", "1.2.2003", "техник")}));
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
}

// Answers the real file dialog that comes up next by typing `fileName` into it.
ModalAnswer TypeIntoFileDialog(const std::string& fileName) {
  // The name is copied into the function, which runs later, when the dialog has come up. The
  // returned object has to be kept alive until then, so callers hold it in a variable around the
  // command.
  return ModalAnswer(
      [fileName](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        name->setText(QString::fromStdString(fileName));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
}

// A session with the real file dialogs in a home folder of its own: creates a data file, adds a
// record, saves the listing, then ends the process printing every file left in that home and in
// the folder the dialogs chose. Qt finds the configuration folder once per process, so this runs
// in a child process.
[[noreturn]] void SessionInAFreshHome() {
  // Lives outside the inner block, so that the text is still there once both folders and the
  // dialog answers have been destroyed. The exit below skips destructors, so the clean-up has to
  // happen before it.
  std::ostringstream left;
  {
    const TempFolder home;
    const TempFolder work;
    // With the configuration variable gone, the configuration folder falls back to .config under
    // the home folder, which is now the temporary one. Both are set before the window and the
    // dialogs exist, ahead of Qt's first look.
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    ShowFreshMainWindow();
    DialogAnswers dialogs;
    dialogs.UseRealFileDialogs();
    {
      // Each watcher sits in its own block, so it is gone before the next dialog opens and cannot
      // answer that one with the wrong name.
      const ModalAnswer create = TypeIntoFileDialog(work.File("staff.dat"));
      Form1->Button2Click();
    }
    Form1->Edit1->SetText(Ansi("Иванов"));
    // The department and the three parts of the date all get "1", enough for the record to be
    // accepted.
    for (TEdit* box : {Form1->Edit2, Form1->Edit3, Form1->Edit6, Form1->Edit7}) box->SetText("1");
    Form1->Button1Click();
    {
      const ModalAnswer save = TypeIntoFileDialog(work.File("results.txt"));
      Form1->Button4Click();
    }
    Application->DestroyForms();
    left << "files left in the home folder:";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path())) {
      if (!entry.is_directory())
        left << " " << entry.path().lexically_relative(home.Path()).string();
    }
    left << "; in the chosen folder:";
    for (const std::string& name : work.Entries()) left << " " << name;
  }
  std::fprintf(stderr, "%s\n", left.str().c_str());
  // Ends the child at once with the code the parent expects, without running exit handlers or the
  // rest of the test program. The report was written to standard error, which is the stream the
  // parent compares.
  std::_Exit(0);
}

// The program keeps no settings of its own; Qt's file dialog keeps its last folder, history and
// view in QtProject.conf in the user's configuration folder, as the README says.
TEST(ProgramFilesTest, ASessionLeavesOnlyTheChosenFilesAndQtsFileDialogSettings) {
  // In this style the child starts the test program afresh and runs just this test, instead of
  // going on from a copy of a process in which Qt may already have looked up its folders.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SessionInAFreshHome(), ::testing::ExitedWithCode(0),
              "files left in the home folder: .config/QtProject.conf; in the chosen folder: "
              "results.txt staff.dat\n");
}

TEST_F(Form1Test, CheckBoxesShowAndHideTheSearchControls) {
  // Describes the state after one click: which box was clicked, whether it is then checked, and
  // which of the three controls show.
  struct Step {
    const char* box;
    bool checked;
    bool edit5, button8, button9;
  };
  // The steps add up, each starting from the state the one before left. The day box shows while at
  // least one check box is on: it survives the change from both to one and goes when the second is
  // cleared.
  const Step steps[] = {
      {"CheckBox1", true, true, true, false},    {"CheckBox2", true, true, true, true},
      {"CheckBox1", false, false, false, true},  // the shared day box goes with either
      {"CheckBox2", false, false, false, false}, {"CheckBox2", true, true, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.box) + (step.checked ? " on" : " off"));
    Click(step.box);
    ASSERT_EQ(Find<QCheckBox>(step.box)->isChecked(), step.checked);
    EXPECT_EQ(!Find("Edit5")->isHidden(), step.edit5);
    EXPECT_EQ(!Find("Button8")->isHidden(), step.button8);
    EXPECT_EQ(!Find("Button9")->isHidden(), step.button9);
  }
}

TEST_F(Form1Test, RunWithoutChosenMethodDoesNothing) {
  // The file does not exist, so any attempt to read it would end in an error message. The silence
  // shows that the command stops before it touches the file.
  DataFileName = folder_.File("absent.dat");
  Click("Button6");
  EXPECT_TRUE(MainWindowListing().empty());
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form1Test, EachRadioItemRunsItsOwnSortAndLeavesTheFileUnchanged) {
  // Departments ascend as dates do, so the two methods list these in opposite orders.
  const EmployeeRecord ivanov = MakeRecord("Иванов", 1, 1, 1, 2000, "инженер");
  const EmployeeRecord petrov = MakeRecord("Петров", 2, 2, 2, 2001, "техник");
  const EmployeeRecord sidorov = MakeRecord("Сидоров", 3, 3, 3, 2002, "мастер");
  const std::string lineA = ListedLine("Иванов", "1", "1.1.2000", "инженер");
  const std::string lineB = ListedLine("Петров", "2", "2.2.2001", "техник");
  const std::string lineC = ListedLine("Сидоров", "3", "3.3.2002", "мастер");
  const std::string fileName = folder_.File("staff.dat");
  // The records are stored in the order 2, 3, 1, which is neither of the expected listings, so a
  // method that listed the file as it stands would fail for both items.
  const std::string image = FileImage({petrov, sidorov, ivanov});
  WriteBytes(fileName, image);
  OpenDataFile(fileName);
  struct Case {
    const char* item;
    std::vector<std::string> listing;
  };
  const Case cases[] = {
      {"Метод прямого выбора", {lineA, lineB, lineC}},
      {"QuickSort", {lineC, lineB, lineA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Click("Button3");
    bool chosen = false;
    // The item is found by its caption and not by its position, so the test ties the words the
    // user reads to the sort that runs.
    for (auto* item : Find("RadioGroup1")->findChildren<QRadioButton*>()) {
      if (item->text() != QString::fromUtf8(c.item)) continue;
      // On the indicator: a row is wider than its caption, and a click past the caption misses.
      QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->height() / 2, item->height() / 2));
      chosen = item->isChecked();
    }
    ASSERT_TRUE(chosen);
    Click("Button6");
    EXPECT_EQ(MainWindowListing(), c.listing);
    // Sorting happens on a copy in memory; the file keeps its bytes and gives both methods the
    // same starting order.
    EXPECT_EQ(ReadBytes(fileName), image);
  }
}

TEST_F(Form1Test, LinearSearchListsMatchesAndStopsAtABadKeyKeepingWhatItListed) {
  // The first and third records match the key 5.6.2001, and the second differs only in its day, 7
  // instead of 5. The search must go on past the first match and past a record that fails on one
  // part of the date.
  OpenFileOf({MakeRecord("A", 1, 5, 6, 2001, "x"), MakeRecord("B", 1, 7, 6, 2001, "x"),
              MakeRecord("C", 1, 5, 6, 2001, "x")});
  Click("CheckBox1");
  SetSearchKey("5", "6", "2001");
  Click("Button8");
  EXPECT_EQ(MainWindowListing(),
            (std::vector<std::string>{"Искомый работник:", ListedLine("A", "1", "5.6.2001", "x"),
                                      ListedLine("C", "1", "5.6.2001", "x")}));

  Click("Button3");
  SetSearchKey("8", "6", "2001");
  Click("Button8");
  EXPECT_EQ(
      MainWindowListing(),
      (std::vector<std::string>{"Искомый работник:", "Такого человека нет в Вашей корпорации"}));

  Click("Button3");
  // The month is not a number. The heading is listed before the key is parsed and stays, while the
  // error quotes the text that was refused.
  SetSearchKey("5", "Edit8", "2001");
  Click("Button8");
  EXPECT_NE(dialogs_.LastError().find("\"Edit8\""), std::string::npos) << dialogs_.LastError();
  EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"Искомый работник:"});
}

TEST_F(Form1Test, BinarySearchListsWhatItsPathFinds) {
  // The records are in date order, with three of the same date and a later one last. The expected
  // lines are B and C without A: the search lists the matches it meets on its way, not the whole
  // run of equal dates, and it writes no heading.
  OpenFileOf({MakeRecord("A", 1, 5, 6, 2001, "x"), MakeRecord("B", 1, 5, 6, 2001, "x"),
              MakeRecord("C", 1, 5, 6, 2001, "x"), MakeRecord("D", 1, 9, 9, 2009, "x")});
  Click("CheckBox2");
  SetSearchKey("5", "6", "2001");
  Click("Button9");
  EXPECT_EQ(MainWindowListing(), (std::vector<std::string>{ListedLine("B", "1", "5.6.2001", "x"),
                                                           ListedLine("C", "1", "5.6.2001", "x")}));
}

TEST_F(Form1Test, FileCutToAFragmentBetweenCommandsListsNothingAndTakesTheNextAddWhole) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  // At 50 bytes less than half of the one record is left, so the file holds no whole record. The
  // name is still chosen, so the commands below run on it normally.
  std::filesystem::resize_file(fileName, 50);
  Click("Button3");

  OpenDataFile(fileName);
  Form1->RadioGroup1->SetItemIndex(1);
  Click("Button6");
  Click("CheckBox1");
  SetSearchKey("2", "3", "2004");
  Click("Button8");
  // The heading comes from the open, nothing from the sort, and the last two lines from the
  // search: a file without whole records counts as empty and not as an error.
  EXPECT_EQ(MainWindowListing(),
            (std::vector<std::string>{"--------- Все сведения ---------", "Искомый работник:",
                                      "Такого человека нет в Вашей корпорации"}));

  AddRecord({"Петрова", "2", "10", "11", "1999", "бухгалтер"});
  // The new record takes the place of the fragment. Written behind it, the file would have 162
  // bytes and every later read would be out of step by 50.
  EXPECT_EQ(ReadBytes(fileName).size(), 112u);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form1Test, RecordsWithoutTerminatorsOrWithOddDepartmentsAreListedAsTheyStand) {
  EmployeeRecord unterminated = MakeRecord("", 0, 1, 2, 2003, "");
  // Both text fields are filled to their last byte, so reading has to stop at the field's size, 56
  // and 36 characters, and must not run on into the next field in search of a terminator.
  std::memset(unterminated.FullName, 'N', sizeof unterminated.FullName);
  std::memset(unterminated.Position, 'P', sizeof unterminated.Position);
  // NaN compares false with any number, itself included, so a sort that compares departments must
  // still come to an end. Together with the infinity in the next record it also fixes how such
  // values are listed, as "NAN" and "-INF".
  unterminated.Department = std::numeric_limits<double>::quiet_NaN();
  const EmployeeRecord infinite =
      MakeRecord("Бесконечный", -std::numeric_limits<double>::infinity(), 4, 5, 2006, "x");
  const std::string fileName = folder_.File("damaged.dat");
  WriteBytes(fileName, FileImage({unterminated, infinite}));

  OpenDataFile(fileName);
  Form1->RadioGroup1->SetItemIndex(0);
  Click("Button6");
  const std::string first =
      ListedLine(std::string(56, 'N'), "NAN", "1.2.2003", std::string(36, 'P'));
  const std::string second = ListedLine("Бесконечный", "-INF", "4.5.2006", "x");
  // The later start date comes forward; no department comparison with NaN puts it back.
  EXPECT_EQ(MainWindowListing(), (std::vector<std::string>{"--------- Все сведения ---------",
                                                           first, second, second, first}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form1Test, FileLargerThanMemoryIsRefusedWithAClearMessage) {
  // A sparse file has the size without taking the disk space, but not every file system can hold
  // one, hence the optional result and the skip.
  const std::optional<std::string> huge = folder_.HugeSparseFile();
  if (!huge) GTEST_SKIP() << "this file system holds no sparse 4 TiB file";
  const std::string& fileName = *huge;

  OpenDataFile(fileName);
  Form1->RadioGroup1->SetItemIndex(1);
  Click("Button6");
  Click("CheckBox2");
  Click("Button9");
  // One message each from the open, the sort and the binary search. The refusal is an error box
  // with a clear text, and nothing reaches the listing.
  ASSERT_EQ(dialogs_.messages.size(), 3u);
  for (const DialogAnswers::Message& message : dialogs_.messages) {
    EXPECT_EQ(message.kind, MessageKind::Error);
    EXPECT_NE(message.text.find("слишком велик"), std::string::npos) << message.text;
  }
  EXPECT_TRUE(MainWindowListing().empty());
}

// A file big enough that listing it takes many blocks of the memo, each a chance to cancel.
constexpr std::size_t kManyRecords = 150'000;

// Adds a large data file and ready-made commands to the base fixture, so that the tests below can
// start any of them the same way and interrupt it. A command takes the test as an argument because
// the builders are static and have no window of their own.
class LongCommandTest : public LongCommandFixture<Form1Test> {
 protected:
  // Records that all start on 5.6.2001, so that a search lists every one.
  static const std::string& ManyRecordsImage() {
    // Built once for the whole process and handed out by reference, as the image takes 150,000
    // times 112 bytes, about 16.8 million. The other fields stay random, so the sort has real work
    // to do.
    static const std::string image = [] {
      std::vector<EmployeeRecord> records = RandomRecords(kManyRecords);
      for (EmployeeRecord& record : records) {
        record.Day = 5;
        record.Month = 6;
        record.Year = 2001;
      }
      return FileImage(records);
    }();
    return image;
  }

  // A command started from the window, and the lines it lists.
  struct Command {
    const char* name;
    std::function<void(LongCommandTest&, const std::string& fileName)> start;
    // The number of lines if the command is let finish. Opening and searching list a heading as
    // well, so they have one more than the number of records; a sort lists the records alone.
    std::size_t lines;
  };
  static Command Open() {
    return {"Открыть",
            [](LongCommandTest& test, const std::string& fileName) { test.OpenDataFile(fileName); },
            kManyRecords + 1};
  }
  // "Выполнить" with the radio item `item` chosen.
  static Command Sort(const char* name, int item) {
    return {name,
            [item](LongCommandTest& test, const std::string&) {
              Form1->RadioGroup1->SetItemIndex(item);
              test.Click("Button6");
            },
            kManyRecords};
  }
  static Command QuickSort() { return Sort("QuickSort", 1); }
  static Command LinearSearch() {
    return {"Линейный поиск",
            [](LongCommandTest& test, const std::string&) {
              // Sets the state instead of clicking, because the command can run several times in
              // one test and a second click would switch the search controls off again.
              test.Find<QCheckBox>("CheckBox1")->setChecked(true);
              test.SetSearchKey("5", "6", "2001");
              test.Click("Button8");
            },
            kManyRecords + 1};
  }
  // Some 10^10 pair steps: long enough to cancel anywhere, too long to wait for in a test.
  static Command SelectionSort() { return Sort("Метод прямого выбора", 0); }
  // The commands that list the whole file in a time a test can wait for.
  static std::vector<Command> ListingCommands() { return {Open(), QuickSort(), LinearSearch()}; }

  // Also makes the file the current data file, so sorts and searches can start without opening it
  // first, which would fill the listing.
  std::string WriteManyRecords() {
    const std::string fileName = folder_.WriteFile("many.dat", ManyRecordsImage());
    DataFileName = fileName;
    return fileName;
  }
};

// Keeps every stage the progress window showed, so that a test can tell where a command went and
// where it stopped, and presses the window's "Отмена" at the first report of one stage (of none
// when it is empty). It looks at every event handling of the command (a zero timer fires at each),
// so no stage is too short for it.
class ProgressStages {
 public:
  // The object must be created before the command starts and outlive it. It sees the command only
  // when that handles events, and its timer fires again at each such moment.
  explicit ProgressStages(std::string cancelAt = {}) : cancelAt_(std::move(cancelAt)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(0);
  }

  bool Cancelled() const { return cancelled_; }
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  void Look() {
    // Hidden as well: a cancelled box hides at once, while a command that went on past the cancel
    // would still name its next stage there.
    QWidget* box = nullptr;
    // The window is looked up by name among all the top-level widgets at every look, and not
    // remembered, because each command may create and destroy its own.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "ProgressWindow") box = widget;
    }
    if (box == nullptr) return;
    const std::string stage = box->findChild<QLabel*>()->text().toStdString();
    // Adds a stage when the text changes, so repeated reports of one stage count once and the list
    // shows the order the command went through.
    if (shown_.empty() || shown_.back() != stage) shown_.push_back(stage);
    // The button is pressed at most once, in the chosen stage, and while the window can be seen.
    // Later looks still record stages, which is how a command that went on after the cancel would
    // be found out.
    if (cancelled_ || stage != cancelAt_ || !box->isVisible()) return;
    // Set before the click, so that a look entered again while the click is handled does not press
    // a second time.
    cancelled_ = true;
    QTest::mouseClick(box->findChild<QAbstractButton*>("Cancel"), Qt::LeftButton);
  }

  std::string cancelAt_;
  QTimer timer_;
  bool cancelled_ = false;
  std::vector<std::string> shown_;
};

TEST_F(LongCommandTest, CancelInAnyStageLeavesTheListingAndTheFileAsTheyWere) {
  // Without a delay the progress window comes up at once, so even a short stage can be seen and
  // cancelled.
  ProgressWindow::SetDelay(std::chrono::milliseconds(0));
  const std::string fileName = WriteManyRecords();
  struct Case {
    Command command;
    const char* stage;
  };
  const Case cases[] = {
      {Open(), "Чтение файла данных"},
      {Open(), "Вывод строк в список"},
      {QuickSort(), "Сортировка QuickSort"},
      {QuickSort(), "Вывод записей"},
      {QuickSort(), "Вывод строк в список"},
      {SelectionSort(), "Сортировка методом прямого выбора"},
      {LinearSearch(), "Поиск"},
      {LinearSearch(), "Вывод строк в список"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command.name) + ", " + c.stage);
    Click("Button3");
    Form1->Memo1->Lines->Add("before");
    // The line must be in the widget before the command starts, so that undoing the command has a
    // drawn listing to return to.
    DrawHeldLines();
    const ProgressStages stages(c.stage);
    c.command.start(*this, fileName);
    EXPECT_TRUE(stages.Cancelled());
    // The command stopped in the stage it was cancelled in: no later one began.
    ASSERT_FALSE(stages.Shown().empty());
    // A later stage at the end of the list would mean that the command had gone on after the
    // cancel.
    EXPECT_EQ(stages.Shown().back(), c.stage) << testing::PrintToString(stages.Shown());
    EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"before"});
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    // The command must have cleaned up after itself: no progress window is left and the wait
    // cursor is back to normal. Both would otherwise spoil the next case as well.
    EXPECT_EQ(ProgressBox(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(ReadBytes(fileName), ManyRecordsImage());
  // The window is ready for the next command.
  Click("Button3");
  EXPECT_TRUE(MainWindowListing().empty());
}

// A cancelled open undoes the whole command: the listing goes back and the data file is the
// former one again, so the next add writes there; both at the reading and at the drawing.
TEST_F(LongCommandTest, CancelledOpenKeepsTheFormerDataFileForTheNextAdd) {
  // Each read and each block of the listing takes a little longer, so that the cancel surely
  // meets the stage it waits for.
  struct SlowReads : InstalledFileCallHook {
    // Called before each operation of the file layer. Returning nothing lets the real call go
    // ahead, so the hook only adds 2 milliseconds to reads and changes no result.
    std::optional<InjectedFault> Before(FileCall call) override {
      if (call == FileCall::Read) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return std::nullopt;
    }
  } slowReads;
  SetMemoBlockSeam([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  // Removes the delay when the test ends, also when a failed assertion leaves it early. Otherwise
  // every later test in the process would draw its listing this slowly.
  struct SeamReset {
    ~SeamReset() { SetMemoBlockSeam({}); }
  } seamReset;
  ProgressWindow::SetDelay(std::chrono::milliseconds(0));
  const std::string many = folder_.WriteFile("many.dat", ManyRecordsImage());
  for (const char* stage : {"Чтение файла данных", "Вывод строк в список"}) {
    SCOPED_TRACE(stage);
    const std::string former = folder_.File("former.dat");
    // Creating empties the file again in the second round, so the size check below sees just the
    // record added in that round.
    CreateDataFile(former);
    Click("Button3");
    const ModalAnswer cancel(
        [](QWidget* box) {
          QTest::mouseClick(box->findChild<QAbstractButton*>("Cancel"), Qt::LeftButton);
        },
        [stage]() -> QWidget* {
          // Gives the progress window only while its label shows the wanted stage and null before
          // that, so the cancel waits for the right moment.
          QWidget* box = ProgressBox();
          if (box == nullptr) return nullptr;
          auto* label = box->findChild<QLabel*>();
          return label != nullptr && label->text() == QString::fromUtf8(stage) ? box : nullptr;
        });
    OpenDataFile(many);
    ASSERT_TRUE(cancel.Answered());
    EXPECT_TRUE(MainWindowListing().empty());
    EXPECT_EQ(DataFileName, former);
    // The add after the cancel is the real check: one record must land in the former file, and the
    // big file must keep its size.
    AddRecord({"Иванов Иван Иванович", "12", "5", "6", "2001", "инженер"});
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(ReadBytes(former).size(), static_cast<std::size_t>(RecordSize));
    EXPECT_EQ(ReadBytes(many).size(), ManyRecordsImage().size());
  }
}

TEST_F(LongCommandTest, SavingALongListingShowsEachStageAndACancelInEitherKeepsTheFormerFile) {
  ProgressWindow::SetDelay(std::chrono::milliseconds(0));
  OpenDataFile(WriteManyRecords());
  const std::vector<std::string> listing = MainWindowListing();
  ASSERT_EQ(listing.size(), kManyRecords + 1);
  // Existing contents stand in the way of the save, so a cancel that had already started to
  // replace the file would show.
  const std::string results = folder_.WriteFile("results.txt", "former results");
  const std::vector<std::string> stageNames = {"Подготовка списка к сохранению",
                                               "Сохранение результатов"};
  for (const std::string& stage : stageNames) {
    SCOPED_TRACE(stage);
    const ProgressStages stages(stage);
    AnswerFileDialog(results);
    Click("Button4");
    EXPECT_TRUE(stages.Cancelled());
    ASSERT_FALSE(stages.Shown().empty());
    EXPECT_EQ(stages.Shown().back(), stage) << testing::PrintToString(stages.Shown());
    EXPECT_EQ(ReadBytes(results), "former results");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 2);
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(MainWindowListing().size(), listing.size());
  }

  // With no stage named nothing is cancelled, and the object just records. The same save that was
  // cancelled twice must now go through both stages, in this order and no others.
  const ProgressStages stages;
  AnswerFileDialog(results);
  Click("Button4");
  EXPECT_EQ(stages.Shown(), stageNames);
  std::string text;
  for (const std::string& line : listing) text += Utf8ToCp1251(line) + "\r\n";
  EXPECT_EQ(ReadBytes(results), text);
  // The data file and the results are the two entries; a temporary file used for the save would
  // make a third.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 2);
}

TEST_F(LongCommandTest, CommandLetFinishClosesItsProgressWindowAndListsEverything) {
  ProgressWindow::SetDelay(std::chrono::milliseconds(0));
  const std::string fileName = WriteManyRecords();
  for (const Command& command : ListingCommands()) {
    SCOPED_TRACE(command.name);
    Click("Button3");
    // Does nothing to the progress window except note that it appeared, so the command runs to its
    // end.
    const ModalAnswer look([](QWidget*) {}, ProgressBox);
    command.start(*this, fileName);
    EXPECT_TRUE(look.Answered());
    EXPECT_EQ(ProgressBox(), nullptr);
    EXPECT_EQ(Form1->Memo1->Lines->Count(), static_cast<int>(command.lines));
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// A day's work in one window: every kind of command, let finish, failing and cancelled, again and
// again in one process. After many rounds the process holds the same descriptors and the same
// anonymous mappings as after the first few: nothing a command opens, maps or holds outlives it.
TEST_F(LongCommandTest, ALongSessionLeavesNoDescriptorOrMappingBehind) {
  ProgressWindow::SetDelay(std::chrono::milliseconds(0));
  const std::string staff = folder_.File("staff.dat");
  const std::string results = folder_.File("results.txt");
  // Long enough to list in several held blocks.
  const std::string many = folder_.WriteFile("many.dat", FileImage(RandomRecords(40'000)));
  // The next write of the file layer fails once, as a full disk would fail it.
  struct FailingWrite : InstalledFileCallHook {
    // Fails one write and then disarms itself, so that the writes needed to put the file back, and
    // those of later steps, go through normally.
    std::optional<InjectedFault> Before(FileCall call) override {
      if (call != FileCall::Write || !armed) return std::nullopt;
      armed = false;
      return InjectedFault{EIO};
    }
    bool armed = false;
  } failingWrite;
  // Starts a command with a stage watcher around it. The check inside makes sure the cancel really
  // happened, so a step cannot turn into a plain finished command unnoticed.
  const auto cancelAt = [&](const char* stage, const std::function<void()>& start) {
    const ProgressStages stages(stage);
    start();
    EXPECT_TRUE(stages.Cancelled()) << stage;
  };
  struct Step {
    const char* what;
    std::function<void()> run;
    int errors;  // the error or message boxes it shows
  };
  // The order matters: each round begins by creating an empty staff.dat, and later steps rely on
  // the data file and listing that earlier ones leave. The error counts are checked after each
  // step, so a step that fails in another way is named at once.
  const Step steps[] = {
      {"create", [&] { CreateDataFile(staff); }, 0},
      {"add",
       [&] {
         for (int i = 1; i <= 3; ++i) AddRecord({"Иванов", "1", "5", "6", "2001", "инженер"});
       },
       0},
      {"a refused add",
       [&] {
         AddRecord({"Иванов", "один", "5", "6", "2001", "инженер"});
       },
       1},
      {"an add whose write fails",
       [&] {
         failingWrite.armed = true;
         AddRecord({"Петрова", "2", "5", "6", "2001", "бухгалтер"});
       },
       1},
      {"open", [&] { OpenDataFile(staff); }, 0},
      {"open of a missing file", [&] { OpenDataFile(folder_.File("missing.dat")); }, 1},
      {"open cancelled in its dialog",
       [&] {
         AnswerFileDialog(std::nullopt);
         Click("Button5");
       },
       0},
      {"drop", [&] { DropFiles(nullptr, {staff}); }, 0},
      {"both sorts",
       [&] {
         // These read staff.dat: the failed open had taken over the data file name, and the drop
         // just before brought it back.
         for (const int item : {0, 1}) {
           Form1->RadioGroup1->SetItemIndex(item);
           Click("Button6");
         }
       },
       0},
      {"both searches",
       [&] {
         Find<QCheckBox>("CheckBox1")->setChecked(true);
         Find<QCheckBox>("CheckBox2")->setChecked(true);
         SetSearchKey("5", "6", "2001");
         Click("Button8");
         Click("Button9");
         // Put back to unchecked, so that the next round starts with the same controls as this
         // one.
         Find<QCheckBox>("CheckBox1")->setChecked(false);
         Find<QCheckBox>("CheckBox2")->setChecked(false);
       },
       0},
      {"save in both filters",
       [&] {
         for (const int filter : {1, 2}) {
           Form1->SaveDialog1->FilterIndex = filter;
           AnswerFileDialog(results);
           Click("Button4");
         }
         // The chosen filter stays on the dialog object, so it is set back for the later saves and
         // the next round.
         Form1->SaveDialog1->FilterIndex = 1;
       },
       0},
      {"a save into a folder that is not there",
       [&] {
         AnswerFileDialog(folder_.File("missing/results.txt"));
         Click("Button4");
       },
       1},
      {"a long open let finish", [&] { OpenDataFile(many); }, 0},
      {"a long save cancelled",
       [&] {
         // The listing still holds the 40,000 records of the open before, which makes the save
         // long enough to be stopped in its last stage.
         AnswerFileDialog(results);
         cancelAt("Сохранение результатов", [&] { Click("Button4"); });
       },
       0},
      {"clear", [&] { Click("Button3"); }, 0},
      {"a long open cancelled while it reads",
       [&] { cancelAt("Чтение файла данных", [&] { OpenDataFile(many); }); }, 0},
      {"a long open cancelled while it lists",
       [&] { cancelAt("Вывод строк в список", [&] { OpenDataFile(many); }); }, 0},
      {"a long sort cancelled",
       [&] {
         // Sorts the large file: it was opened in full above, and the two cancelled opens left it
         // as the data file.
         Form1->RadioGroup1->SetItemIndex(1);
         cancelAt("Сортировка QuickSort", [&] { Click("Button6"); });
       },
       0},
      {"clear again", [&] { Click("Button3"); }, 0},
  };
  // The first rounds may set up things that are kept for good, such as caches. The measurement
  // starts after the third, which leaves twelve more rounds in which even one descriptor lost per
  // round would show.
  constexpr int kWarmRounds = 3;
  constexpr int kRounds = 15;
  ProcessResources warm;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      dialogs_.messages.clear();
      step.run();
      EXPECT_EQ(dialogs_.messages.size(), static_cast<std::size_t>(step.errors))
          << dialogs_.LastError();
    }
    if (round == kWarmRounds) warm = ReadProcessResources();
  }
  const ProcessResources last = ReadProcessResources();
  EXPECT_EQ(last.descriptors, warm.descriptors);
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer's allocator maps memory of its own as a session goes on (its quarantine
  // among it): only without it are the anonymous mappings ours alone.
  EXPECT_EQ(last.anonymousMappings, warm.anonymousMappings);
  EXPECT_EQ(last.anonymousBytes, warm.anonymousBytes);
#endif
}

TEST_F(LongCommandTest, ClicksKeysDropsAndTheCloseBoxDuringALongCommandDoNothing) {
  struct Case {
    const char* when;
    std::chrono::milliseconds delay;
  };
  const std::string dropped =
      folder_.WriteFile("dropped.dat", FileImage({DatedRecord(1, 2, 2003)}));
  const std::string fileName = WriteManyRecords();
  // The commands must refuse input whether or not the progress window is up. A delay of 60 seconds
  // keeps it from showing while the file is opened, so the second case covers the time before it
  // appears.
  for (const Case& c : {Case{"progress window up", std::chrono::milliseconds(0)},
                        Case{"before it shows", std::chrono::milliseconds(60'000)}}) {
    SCOPED_TRACE(c.when);
    ProgressWindow::SetDelay(c.delay);
    Click("Button3");
    dialogs_.fileDialogTitles.clear();
    bool interfered = false;
    // Ties the timer to this round: when the object goes out of scope a call still pending is
    // dropped, so the function cannot run later with references to variables that are gone.
    QObject guard;
    // Fires at the first event handling after the open has started, that is, in the middle of the
    // command, as the open blocks until it is done.
    QTimer::singleShot(0, &guard, [&] {
      // A name is ready in case the click on the create button gets through. The command would
      // then make other.dat, which the checks below look for, instead of passing unnoticed for
      // lack of an answer.
      AnswerFileDialog(folder_.File("other.dat"));
      for (const char* button : {"Button3", "Button2", "Button7"}) Click(button);
      QTest::keyClick(Box("Edit1"), Qt::Key_A);
      DropFiles("Memo1", {dropped});
      QCloseEvent closeBox;
      // Marks the event as coming from the windowing system, as a click on the close box does; an
      // event sent by the program itself would not carry this mark.
      QSpontaneKeyEvent::setSpontaneous(&closeBox);
      QApplication::sendEvent(window_, &closeBox);
      interfered = true;
    });
    OpenDataFile(fileName);
    // Without this, the checks below would also pass if the command had ended before any input was
    // sent.
    EXPECT_TRUE(interfered);
    EXPECT_EQ(Form1->Memo1->Lines->Count(), static_cast<int>(kManyRecords + 1));
    EXPECT_EQ(DataFileName, fileName);
    EXPECT_EQ(dialogs_.fileDialogTitles, std::vector<std::string>{"Открыть файл"});
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(BoxText("Edit1"), "");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("other.dat")));
    // The answer meant for the ignored create is still queued, and the next round's open would
    // take it in place of its own.
    dialogs_.fileAnswers.clear();
  }
}

// The shortcut keys are input like any other: during a long command they do nothing, neither at
// once nor after it, from a box or from the listing.
TEST_F(LongCommandTest, ShortcutKeysDuringALongCommandDoNothing) {
  const std::string fileName = WriteManyRecords();
  for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(60'000)}) {
    SCOPED_TRACE(delay.count() == 0 ? "progress window up" : "before it shows");
    ProgressWindow::SetDelay(delay);
    // Shortcuts reach only an active window, so without this the keys would do nothing for the
    // wrong reason.
    ASSERT_TRUE(ShowActive());
    Form1->Memo1->Clear();
    dialogs_.fileDialogTitles.clear();
    bool pressed = false;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
      AnswerFileDialog(folder_.File("other.dat"));
      // Four keys from each of two places make eight presses in the middle of the command; one
      // that got through would open a second dialog, create other.dat or close the window.
      for (const char* focus : {"Memo1", "Edit1"}) {
        for (const Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_S, Qt::Key_Q}) {
          QTest::keyClick(Find(focus), key, Qt::ControlModifier);
        }
      }
      pressed = true;
    });
    OpenDataFile(fileName);
    // A key let through would click its button a moment later.
    QTest::qWait(300);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Form1->Memo1->Lines->Count(), static_cast<int>(kManyRecords + 1));
    EXPECT_EQ(dialogs_.fileDialogTitles, std::vector<std::string>{"Открыть файл"});
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("other.dat")));
    dialogs_.fileAnswers.clear();
  }
}

// Another program holds the data file's lock for good: the add waits with the window live, shows
// the progress window after its delay, and either gives up after its patience with a message or
// is cancelled; either way the listed line goes, the boxes keep the record and the file is as it
// was.
TEST_F(LongCommandTest, AddThatMeetsAnotherProgramsLockGivesUpOrIsCancelledChangingNothing) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  const std::string image = ReadBytes(fileName);
  const std::vector<std::string> before = MainWindowListing();
  // Keeps the lock through both cases to the end of the test, so the add can never get it. The
  // check after it makes sure the lock is really held, since the add would simply succeed
  // otherwise.
  const HeldLock holder(fileName);
  ASSERT_TRUE(holder.Held());

  // One case ends by the add's own patience, the other by the user's cancel. A patience of zero
  // puts back the program's own value, which must be long enough for the progress window to show
  // first.
  struct Case {
    const char* what;
    std::chrono::milliseconds patience;  // zero: the program's own
    bool cancel;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {"gives up", std::chrono::milliseconds(50), false, "файл занят другой программой"},
      {"cancelled", std::chrono::milliseconds(0), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLockPatience(c.patience);
    dialogs_.messages.clear();
    TypeRecord({"Петрова", "2", "10", "11", "1999", "бухгалтер"});
    // Stays empty unless the progress window was seen, so the check below can tell "never shown"
    // from "shown at once".
    std::optional<std::chrono::steady_clock::duration> shownAfter;
    std::string stage;
    const auto start = std::chrono::steady_clock::now();
    // In the case that gives up, the finder returns null each time, so nothing is pressed and the
    // wait ends on its own.
    const ModalAnswer cancel(
        [&](QWidget* box) {
          shownAfter = std::chrono::steady_clock::now() - start;
          stage = box->findChild<QLabel*>()->text().toStdString();
          QTest::mouseClick(box->findChild<QAbstractButton*>("Cancel"), Qt::LeftButton);
        },
        c.cancel ? ModalAnswer::Finder(ProgressBox)
                 : [] { return static_cast<QWidget*>(nullptr); });
    Click("Button1");
    // Put back straight after the command and before the checks, so a failed assertion cannot
    // leave the short patience in force for later tests.
    SetLockPatience(std::chrono::milliseconds(0));

    if (c.cancel) {
      ASSERT_TRUE(shownAfter.has_value());
      // The clock started before the click, so the time measured cannot be less than the delay if
      // the window kept to it. No test delay is set here: the default itself is being checked.
      EXPECT_GE(*shownAfter, ProgressWindow::kDefaultDelay);
      EXPECT_EQ(stage, "Ожидание доступа к файлу");
      EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    } else {
      EXPECT_NE(dialogs_.LastError().find(c.message), std::string::npos) << dialogs_.LastError();
    }
    // The line for the new record must not remain, because the listing would then show a record
    // that the file does not hold.
    EXPECT_EQ(MainWindowListing(), before);
    EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8("Петрова"));
    EXPECT_EQ(BoxText("Edit2"), "2");
    EXPECT_EQ(BoxText("Edit3"), "10");
    EXPECT_EQ(BoxText("Edit4"), QString::fromUtf8("бухгалтер"));
    EXPECT_EQ(ReadBytes(fileName), image);
    EXPECT_EQ(ProgressBox(), nullptr);
  }
}

TEST_F(Form1Test, PastedLineBreakStaysOutOfTheNameAndAFailedAddLeavesTheListingAsBefore) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  const std::vector<std::string> before = MainWindowListing();

  TypeRecord({"", "2", "10", "11", "1999", "бухгалтер"});
  // The name was left empty above and is now pasted with a line break inside. The box must keep it
  // as one line, since a break in the name would spread one record over two lines of the listing.
  QApplication::clipboard()->setText(QString::fromUtf8("Петрова\nАнна"));
  Box("Edit1")->paste();
  EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8("ПетроваАнна"));
  {
    // Again 60 bytes beyond the first record, so the write of the second stops partway. The add
    // has to take back its listed line and the part written, also for a name that came in by
    // pasting.
    FileSizeLimit limit(112 + 60);
    Click("Button1");
  }
  EXPECT_NE(dialogs_.LastError().find("Ошибка записи в файл"), std::string::npos)
      << dialogs_.LastError();
  EXPECT_EQ(MainWindowListing(), before);
  EXPECT_EQ(ReadBytes(fileName), FileImage({MakeRecord("Иванов", 1, 2, 3, 2004, "инженер")}));
}

}  // namespace
