#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/form1_fixture.h"
#include "support/main_window.h"
#include "window/unit1.h"

namespace {

TEST_F(Form1Test, WindowIsBuiltFromItsDesign) {
  // On a real windowing system (the Wayland run) the compositor has the last word on the size.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8(Form1Design.Caption));
  EXPECT_EQ(window_->size(), QSize(Form1Design.Width, Form1Design.Height));
  EXPECT_FALSE(window_->windowIcon().isNull());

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
    EXPECT_EQ(widget->isHidden(), !design.Visible);
    EXPECT_EQ(widget->font().pixelSize(), design.Font == FontChoice::Own ? 16 : 11);
    if (design.AccessibleName != nullptr) {
      EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(design.AccessibleName));
    }
    if (design.AccessibleDescription != nullptr) {
      EXPECT_EQ(widget->accessibleDescription(), QString::fromUtf8(design.AccessibleDescription));
    }
    const QString text = QString::fromUtf8(design.Text);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), text);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      EXPECT_EQ(button->text(), text);
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      EXPECT_EQ(group->title(), text);
      QStringList items;
      for (auto* item : group->findChildren<QRadioButton*>()) items.append(item->text());
      QStringList designItems;
      for (const char* item : design.Items) designItems.append(QString::fromUtf8(item));
      EXPECT_EQ(items, designItems);
    }
  }
  EXPECT_EQ(creationOrder, designOrder);
  EXPECT_TRUE(Find<QLabel>("Label3")->wordWrap());
}

// Where the window opens on the screen (its frame's corner) and how large its inside is. A
// compositor places windows itself, so the Wayland run leaves this out.
TEST_F(Form1Test, WindowOpensAtItsPlaceOnTheScreenAndItsSize) {
  EXPECT_EQ(window_->pos(), QPoint(288, 201));
  EXPECT_EQ(window_->size(), QSize(890, 462));
}

TEST_F(Form1Test, TabKeyVisitsControlsInDesignOrder) {
  std::vector<const ControlDesign*> stops;
  for (const ControlRow& row : Form1Controls()) {
    if (row.Design.TabOrder >= 0) stops.push_back(&row.Design);
  }
  std::sort(stops.begin(), stops.end(), [](auto* a, auto* b) { return a->TabOrder < b->TabOrder; });

  // A radio group stands in the chain as its items, one after another.
  QWidget* group = Find("RadioGroup1");
  const auto stopName = [group](QWidget* widget) -> QString {
    if (qobject_cast<QRadioButton*>(widget) == nullptr) return widget->objectName();
    return group->isAncestorOf(widget) && group->findChildren<QRadioButton*>().first() == widget
               ? group->objectName()
               : "";
  };
  QWidget* widget = Find(stops.front()->Name);
  std::vector<std::string> visited = {stops.front()->Name};
  for (std::size_t i = 1; i < stops.size(); ++i) {
    do {
      widget = widget->nextInFocusChain();
    } while (widget->focusPolicy() == Qt::NoFocus || stopName(widget).isEmpty());
    EXPECT_EQ(stopName(widget).toStdString(), stops[i]->Name) << "after " << stops[i - 1]->Name;
    visited.push_back(stopName(widget).toStdString());
  }
  // The order a keyboard user meets, hidden search controls included.
  EXPECT_EQ(visited, (std::vector<std::string>{
                         "Edit1",     "Edit2",   "Edit3",   "Button1",     "Memo1",   "Button2",
                         "Button3",   "Button4", "Button5", "Button6",     "Button7", "Edit4",
                         "CheckBox1", "Edit5",   "Button8", "RadioGroup1", "Edit6",   "Edit7",
                         "CheckBox2", "Button9", "Edit8",   "Edit9"}));
}

// Tab and Shift+Tab, pressed round the window, stop once in the sort choice, at its checked item
// whichever it is (at its first where none is), in the same place between «Линейный поиск:» and
// the month; arrow keys move within the choice.
TEST_F(Form1Test, SortChoiceKeepsItsTabPlaceWhicheverItemIsChecked) {
  ASSERT_TRUE(ShowActive());
  const auto focusName = [] {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return std::string("(none)");
    if (auto* item = qobject_cast<QRadioButton*>(focus))
      return "Сортировка: " + item->text().toStdString();
    return focus->objectName().toStdString();
  };
  const auto pressRound = [&](Qt::Key key) {
    Find("Edit1")->setFocus();
    std::vector<std::string> visited;
    do {
      QTest::keyClick(QApplication::focusWidget(), key);
      visited.push_back(focusName());
    } while (visited.back() != "Edit1" && visited.size() < 40);
    return visited;
  };
  struct Case {
    int checked;
    const char* item;
  };
  const Case cases[] = {
      {-1, "Сортировка: Метод прямого выбора"},
      {0, "Сортировка: Метод прямого выбора"},
      {1, "Сортировка: QuickSort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checked);
    Form1->RadioGroup1->SetItemIndex(c.checked);
    const std::vector<std::string> forward = {
        "Edit2",   "Edit3",     "Button1", "Memo1", "Button2",   "Button3", "Button4",
        "Button5", "Button6",   "Button7", "Edit4", "CheckBox1", c.item,    "Edit6",
        "Edit7",   "CheckBox2", "Edit8",   "Edit9", "Edit1"};
    EXPECT_EQ(pressRound(Qt::Key_Tab), forward);
    std::vector<std::string> backward(forward.rbegin() + 1, forward.rend());
    backward.push_back("Edit1");
    EXPECT_EQ(pressRound(Qt::Key_Backtab), backward);
  }

  QList<QRadioButton*> items = Find("RadioGroup1")->findChildren<QRadioButton*>();
  Form1->RadioGroup1->SetItemIndex(0);
  items[0]->setFocus();
  QTest::keyClick(items[0], Qt::Key_Down);
  EXPECT_EQ(focusName(), "Сортировка: QuickSort");
  EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 1);
  QTest::keyClick(items[1], Qt::Key_Up);
  EXPECT_EQ(focusName(), "Сортировка: Метод прямого выбора");
  EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 0);
}

// What a screen reader gets through Qt's accessibility interfaces: a frame named by the caption,
// every control with its role, name and description (a button's tooltip where it has no
// description of its own), each label tied to its box both ways, the file commands' keys, and the
// two "Найти" told apart. The date's label is tied to none of its three boxes, whose names say
// their parts: a screen reader speaks a box's tied label in place of its name.
TEST_F(Form1Test, ScreenReaderFindsAFrameOfNamedControlsWithLabelsTiedToTheirBoxes) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), QString::fromUtf8("Тарвельд"));

  using Role = QAccessible::Role;
  struct Control {
    const char* object;
    Role role;
    const char* name;
    const char* description = "";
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
      {"Edit1", Role::EditableText, "Ф.И.О.", "", "Label1"},
      {"Edit2", Role::EditableText, "№ отдела", "", "Label2"},
      {"Edit3", Role::EditableText, "Дата начала работы: день"},
      {"Button1", Role::Button, "Добавить"},
      {"Memo1", Role::EditableText, "Результаты",
       "Многострочный текст: строки, которые выводят команды"},
      {"Button2", Role::Button, "Создать", "Создать (Ctrl+N)", nullptr, "Ctrl+N"},
      {"Button3", Role::Button, "Очистить Memo"},
      {"Button4", Role::Button, "Сохранить результаты", "Сохранить результаты (Ctrl+S)", nullptr,
       "Ctrl+S"},
      {"Button5", Role::Button, "Открыть", "Открыть (Ctrl+O)", nullptr, "Ctrl+O"},
      {"Button6", Role::Button, "Выполнить",
       "Выводит записи, отсортированные способом из «Сортировка»"},
      {"Button7", Role::Button, "Выход", "Выход (Ctrl+Q)", nullptr, "Ctrl+Q"},
      {"Edit4", Role::EditableText, "Должность", "", "Label5"},
      {"CheckBox1", Role::CheckBox, "Линейный поиск:"},
      {"Edit5", Role::EditableText, "Поиск: день",
       "День даты начала работы, которую ищут оба поиска"},
      {"Button8", Role::Button, "Найти: линейный поиск",
       "Перебором всех записей: выводит всех с датой из полей поиска"},
      {"RadioGroup1", Role::Grouping, "Сортировка"},
      {"Edit6", Role::EditableText, "Дата начала работы: месяц"},
      {"Edit7", Role::EditableText, "Дата начала работы: год"},
      {"CheckBox2", Role::CheckBox, "Двоичный поиск"},
      {"Button9", Role::Button, "Найти: двоичный поиск",
       "Делением пополам: выводит найденных с датой из полей поиска, может найти не всех"},
      {"Edit8", Role::EditableText, "Поиск: месяц",
       "Месяц даты начала работы, которую ищут оба поиска"},
      {"Edit9", Role::EditableText, "Поиск: год",
       "Год даты начала работы, которую ищут оба поиска"},
  };
  std::set<std::string> inTable;
  for (const Control& c : controls) {
    SCOPED_TRACE(c.object);
    inTable.insert(c.object);
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Find(c.object));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->role(), c.role);
    EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(c.name));
    EXPECT_EQ(control->text(QAccessible::Description), QString::fromUtf8(c.description));
    EXPECT_EQ(control->parent(), window);

    std::vector<QAccessibleInterface*> labels;
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
      labels.push_back(label);
    }
    std::vector<QAccessibleInterface*> expected;
    if (c.label != nullptr) {
      QAccessibleInterface* label = QAccessible::queryAccessibleInterface(Find(c.label));
      expected.push_back(label);
      std::vector<QAccessibleInterface*> labelled;
      for (const auto& [box, relation] : label->relations(QAccessible::Labelled)) {
        labelled.push_back(box);
      }
      EXPECT_EQ(labelled, std::vector<QAccessibleInterface*>{control});
    }
    EXPECT_EQ(labels, expected);

    if (c.role == Role::Button) {
      const QStringList keys = control->actionInterface()->keyBindingsForAction(
          QAccessibleActionInterface::pressAction());
      EXPECT_EQ(keys, QStringList{c.keys != nullptr ? c.keys : ""});
    }
  }
  // No control is left out of the table.
  std::set<std::string> children;
  for (int i = 0; i < window->childCount(); ++i) {
    children.insert(window->child(i)->object()->objectName().toStdString());
  }
  EXPECT_EQ(children, inTable);

  // On the way to a sort item, the caption «Сортировка» is met once, on the group: nothing
  // between bears it and it labels no item.
  QStringList items;
  for (QRadioButton* button : Find("RadioGroup1")->findChildren<QRadioButton*>()) {
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(item->role(), Role::RadioButton);
    items.append(item->text(QAccessible::Name));
    EXPECT_TRUE(item->relations(QAccessible::Label).isEmpty());
    QStringList namedOnTheWay;
    for (QAccessibleInterface* outer = item->parent(); outer != window; outer = outer->parent()) {
      if (!outer->text(QAccessible::Name).isEmpty()) {
        namedOnTheWay.append(outer->text(QAccessible::Name));
      }
    }
    EXPECT_EQ(namedOnTheWay, QStringList{QString::fromUtf8("Сортировка")});
  }
  EXPECT_EQ(items, QStringList({QString::fromUtf8("Метод прямого выбора"), "QuickSort"}));

  // With both searches on, the two overlapping "Найти" show at once; no two shown controls that
  // a user acts on share a name.
  Click("CheckBox1");
  Click("CheckBox2");
  QStringList shown;
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* child = window->child(i);
    if (!child->state().invisible && child->role() != Role::StaticText) {
      shown.append(child->text(QAccessible::Name));
    }
  }
  EXPECT_TRUE(shown.contains(QString::fromUtf8("Найти: линейный поиск")));
  EXPECT_TRUE(shown.contains(QString::fromUtf8("Найти: двоичный поиск")));
  EXPECT_EQ(shown.size(), QSet<QString>(shown.begin(), shown.end()).size())
      << shown.join(", ").toStdString();
}

// The listing to a screen reader: a described multi-line text that reads line by line.
TEST_F(Form1Test, ScreenReaderReadsTheListingLineByLine) {
  Form1->Memo1->Lines->Add(Ansi("--------- Все сведения ---------"));
  Form1->Memo1->Lines->Add(Ansi("Ёлкин  № отдела:1"));
  DrawHeldLines();
  QAccessibleInterface* listing = QAccessible::queryAccessibleInterface(Find("Memo1"));
  ASSERT_NE(listing, nullptr);
  EXPECT_TRUE(listing->state().multiLine);
  EXPECT_FALSE(listing->text(QAccessible::Description).isEmpty());
  QAccessibleTextInterface* text = listing->textInterface();
  ASSERT_NE(text, nullptr);
  QStringList lines;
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
  EXPECT_EQ(BoxText("Edit8"), "Edit8");
  EXPECT_EQ(BoxText("Edit9"), "Edit9");
  EXPECT_TRUE(MainWindowListing().empty());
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

}  // namespace
